// The message and open-file dialogs: what they show and what they return.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "qt/QtDialogs.h"

namespace isdnta::qt {
namespace {

// Runs `answer` on the dialog once it is up.
template <typename D>
void whenShown(const std::function<void(D*)>& answer) {
    QTimer::singleShot(0, [answer] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        answer(d);
    });
}

TEST(QtDialogsTest, FilterEntriesBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"S-record files|*.s37", {"S-record files (*.s37)"}},
        {"Firmware|*.s37;*.S37|All files (*.*)|*.*", {"Firmware (*.s37 *.S37)", "All files (*.*)"}},
        {"Upgrade (*.s37)|*.s37|", {"Upgrade (*.s37)"}},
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
        bool seen = false;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->icon(), k.icon);
            EXPECT_EQ(box->windowTitle(), "ISDN  2.23");
            EXPECT_EQ(box->text(), "  Cannot open COM3 <port>\nTry again\nlater");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            ASSERT_EQ(box->buttons().size(), 1);
            box->buttons().front()->click();
        });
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
    req.filterIndex = 2;
    req.fileName = file.toStdString();
    req.title = "Open upgrade file";

    whenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d->windowTitle(), "Open upgrade file");
        EXPECT_EQ(d->nameFilters(), QStringList({"S-record (*.s37)", "All files (*.*)"}));
        EXPECT_EQ(d->selectedNameFilter(), "All files (*.*)");
        static_cast<QDialog*>(d)->accept();  // as the Open button does
    });
    EXPECT_EQ(dialogs.openFile(req), std::optional<std::string>(file.toStdString()));

    whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(dialogs.openFile(req), std::nullopt);
}

}  // namespace
}  // namespace isdnta::qt
