// The message and open-file dialogs: what they show and what they return.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "qt/QtDialogs.h"
#include "support/ProcessEvents.h"
#include "support/WhenShown.h"

namespace isdnta::qt {
namespace {

using test::processEventsUntil;
using test::whenShown;

// The names the dialog's file list shows, once it shows `expected` (the
// directory is read in the background); what it shows at the time limit
// otherwise.
QStringList listed(QFileDialog* d, const QStringList& expected) {
    // Finds the list by the object name Qt gives it inside its own file dialog. If it isn't there,
    // the marker text comes back, which matches no expected list, so the caller's comparison fails
    // with a readable reason.
    auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {QStringLiteral("no list view")};
    QStringList names;
    // The result is ignored on purpose: at the time limit names still holds the last round's rows,
    // and the caller's EXPECT_EQ prints them.
    processEventsUntil(
        [&] {
            // The condition runs once per round, so rows from the round before must go or they
            // would pile up.
            names.clear();
            const QAbstractItemModel* model = view->model();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                names << model->index(r, 0, view->rootIndex()).data().toString();
            // Sorted so that the view's own order doesn't matter; callers must therefore pass
            // expected in sorted order.
            names.sort();
            return names == expected;
        },
        5000);
    return names;
}

// A filter string alternates label and patterns between bars. "Some|*.s37;*.*;*" gives one entry:
// "*.*" turns into "*", the repeated "*" is dropped, and "Some (*.s37 *)" is left. Patterns
// already in a label's brackets are not doubled, and a closing bar adds no entry.
TEST(QtDialogsTest, FilterEntriesBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"S-record files|*.s37", {"S-record files (*.s37)"}},
        // "*.*" is every name, dot or none, as where these filters come from.
        {"Firmware|*.s37;*.S37|All files (*.*)|*.*", {"Firmware (*.s37 *.S37)", "All files (*)"}},
        {"Some|*.s37;*.*;*", {"Some (*.s37 *)"}},
        {"Upgrade (*.s37)|*.s37|", {"Upgrade (*.s37)"}},
        // A blank entry, blank pattern and all, hides nothing.
        {"Upgrage File|*.abs|All file|*.*| | ", {"Upgrage File (*.abs)", "All file (*)", "(*)"}},
        // The upgrade file's own list: the S-record names after the blank one.
        {"Upgrage File|*.abs|All file|*.*| | |S-record File|*.s19;*.s28;*.s37;*.srec;*.mot",
         {"Upgrage File (*.abs)", "All file (*)", "(*)",
          "S-record File (*.s19 *.s28 *.s37 *.srec *.mot)"}},
        {"", {}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(QtDialogs::nameFilters(k.filter), k.expected) << k.filter;
}

TEST(QtDialogsTest, MessageShowsTheWholeTextWithKindAndWindowTitle) {
    struct Case {
        DialogKind kind;
        QMessageBox::Icon icon;
    };
    QWidget window;
    window.setWindowTitle("ISDN  2.23");
    QtDialogs dialogs;
    dialogs.setWindow(&window);
    for (const Case& k : {Case{DialogKind::Error, QMessageBox::Critical},
                          Case{DialogKind::Warning, QMessageBox::Warning}}) {
        // Set only by the callback; without it the test would pass if no box came up, since the
        // checks inside would not run.
        bool seen = false;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->icon(), k.icon);
            EXPECT_EQ(box->windowTitle(), "ISDN  2.23");
            EXPECT_EQ(box->text(), "  Cannot open COM3 <port>\nTry again\nlater");
            // With Qt's automatic format, text such as "<port>" could be taken for markup and
            // vanish from the message.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            ASSERT_EQ(box->buttons().size(), 1);
            box->buttons().front()->click();
        });
        // A lone CR and a CR LF pair each become one newline, while the leading spaces stay.
        dialogs.message(k.kind, "  Cannot open COM3 <port>\rTry again\r\nlater");
        EXPECT_TRUE(seen);
    }
}

TEST(QtDialogsTest, OpenFileOffersTheFiltersAndReturnsTheChoice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("new.s37");
    QFile(file).open(QIODevice::WriteOnly);

    QtDialogs dialogs;
    OpenFileRequest req;
    req.filter = "S-record|*.s37|All files|*.*";
    // Counts from 1, so 2 selects "All files (*)".
    req.filterIndex = 2;
    req.fileName = file.toStdString();
    req.title = "Open upgrade file";

    whenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d->windowTitle(), "Open upgrade file");
        EXPECT_EQ(d->nameFilters(), QStringList({"S-record (*.s37)", "All files (*)"}));
        EXPECT_EQ(d->selectedNameFilter(), "All files (*)");
        // QFileDialog declares accept() protected, but QDialog has it public; the call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();  // as the Open button does
    });
    EXPECT_EQ(dialogs.openFile(req), std::optional<std::string>(file.toStdString()));

    // The callback must be in place before openFile, which doesn't return until its dialog is
    // closed.
    whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(dialogs.openFile(req), std::nullopt);
}

// How the form asks for its upgrade file: a wildcard for a name, and the
// blank third filter entry selected. "All file" lists every file, those
// without a dot in their names too.
TEST(QtDialogsTest, WildcardNameFiltersTheListUntilAFilterIsPicked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.abs", "b.s37", "c.txt", "firmware"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);

    QtDialogs dialogs;
    OpenFileRequest req;
    req.filter = "Upgrage File|*.abs|All file|*.*| | ";
    req.filterIndex = 3;
    // The directory part chooses the folder, and "*.abs" stays in the name box as a pattern.
    req.fileName = dir.filePath("*.abs").toStdString();
    req.title = "Upgrade File";
    req.defaultExt = "hex";

    bool seen = false;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), "Upgrade File");
        EXPECT_EQ(d->selectedNameFilter(), "(*)");
        // The selected filter "(*)" alone would list all four files, so a single name shows that
        // the wildcard is what narrows the list.
        EXPECT_EQ(listed(d, {"a.abs"}), QStringList({"a.abs"}));
        auto* nameBox = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameBox, nullptr);
        EXPECT_EQ(nameBox->text(), "*.abs");

        const QStringList every = {"a.abs", "b.s37", "c.txt", "firmware"};
        d->selectNameFilter("All file (*)");
        EXPECT_EQ(listed(d, every), every);
        // This is the entry selected at the start, yet now it lists everything: once a filter has
        // been picked, the wildcard no longer counts.
        d->selectNameFilter("(*)");
        EXPECT_EQ(listed(d, every), every);
        d->selectNameFilter("Upgrage File (*.abs)");
        EXPECT_EQ(listed(d, {"a.abs"}), QStringList({"a.abs"}));

        // Typed keys are inserted into the text already there, so the box is emptied first.
        nameBox->clear();
        QTest::keyClicks(nameBox, "a.abs");
        auto* buttons = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Open)->click();
    });
    // The bare name typed comes back with its folder, and defaultExt "hex" is not added because
    // "a.abs" has an extension.
    EXPECT_EQ(dialogs.openFile(req),
              std::optional<std::string>(dir.filePath("a.abs").toStdString()));
    EXPECT_TRUE(seen);

    // Cancelling gives no value, not the wildcard path the request came with.
    whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(dialogs.openFile(req), std::nullopt);
}

}  // namespace
}  // namespace isdnta::qt
