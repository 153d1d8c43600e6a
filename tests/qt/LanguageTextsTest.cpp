// Every text in its language set, as the window shows it after a switch
// through the Language box: each text added to the sets in the set's own
// words (or kept in English where every set keeps it so), no caption cut by
// its control, and Qt's own buttons in the set's language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "i18n/Captions.h"
#include "i18n/Messages.h"
#include "qt/MainWindow.h"
#include "qt/QtDialogs.h"
#include "qt/QtTranslations.h"
#include "support/Rig.h"
#include "views/PanelWidget.h"

namespace isdnta::qt {
namespace {

struct SetCase {
    const char* name;
    LangSet set;
    int item;  // in the Language box
    const char* yes;
    const char* no;
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

const SetCase kSets[] = {
    {"English", LangSet::English, 0, "&Yes", "&No"},
    {"Spanish", LangSet::Spanish, 1, "&S\xC3\xAD", "&No"},
    {"ChineseTraditional", LangSet::ChineseTraditional, 2, "\xE6\x98\xAF(&Y)", "\xE5\x90\xA6(&N)"},
    {"ChineseSimplified", LangSet::ChineseSimplified, 3, "\xE6\x98\xAF(&Y)", "\xE5\x90\xA6(&N)"},
    {"Norwegian", LangSet::Norwegian, 4, "&Ja", "&Nei"},
    {"Dutch", LangSet::Dutch, 5, "&Ja", "&Nee"},
};

// The added entries that hold nothing but what is filled in and may read as
// in English: "COM%d: %s", "%s: \"%s\"", "%s: %s -> %s" and the list separator ", ".
const std::set<int> kFormatsOnly = {msg::RefusedLine, msg::PortLine, msg::SettingChange,
                                    msg::ListSeparator};

int widestLine(const QFontMetrics& m, const QString& text) {
    int w = 0;
    for (const QString& line : text.split('\n'))
        w = std::max(w, m.horizontalAdvance(line));
    return w;
}

// What of a widget's caption does not fit in the room its control gives it:
// one line per cut caption. Labels grow with their text and are cut only by
// their parent's edge; the status line and the version cells show what the
// adapter and the run say, cut with a hint by design.
std::vector<std::string> cutCaptions(QWidget& window) {
    std::vector<std::string> cut;
    const auto report = [&](const QWidget* w, const QString& text, int need, int room) {
        if (need > room)
            cut.push_back(w->objectName().toStdString() + " \"" + text.toStdString() +
                          "\": " + std::to_string(need) + " px in " + std::to_string(room));
    };
    for (auto* b : window.findChildren<QPushButton*>()) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect inside = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        report(b, b->text(), widestLine(b->fontMetrics(), b->text()), inside.width());
        const int lines = static_cast<int>(b->text().count('\n')) + 1;
        report(b, b->text(), lines * b->fontMetrics().height(), inside.height());
    }
    for (auto* c : window.findChildren<QComboBox*>()) {
        // Each item as the edit field shows it when it is chosen: from its
        // start, within the field's text margins.
        const QLineEdit* edit = c->lineEdit();
        const QMargins m = edit->textMargins();
        const int room = edit->width() - m.left() - m.right() - 2 * 2 - 1;
        for (int i = 0; i < c->count(); ++i)
            report(c, c->itemText(i), edit->fontMetrics().horizontalAdvance(c->itemText(i)), room);
    }
    for (auto* g : window.findChildren<QGroupBox*>())
        report(g, g->title(), g->fontMetrics().horizontalAdvance(g->title()) + 2 * 8, g->width());
    for (auto* r : window.findChildren<QRadioButton*>())
        report(r, r->text(), r->sizeHint().width(), r->width());
    for (auto* t : window.findChildren<QTabBar*>())
        report(t, t->tabText(0) + " | " + t->tabText(1), t->sizeHint().width(),
               t->parentWidget()->width() - 4);
    for (auto* p : window.findChildren<PanelWidget*>()) {
        const QString name = p->objectName();
        if (name == "Panel14" || name == "Panel7" || name == "Panel9")
            continue;
        report(p, p->caption(), p->fontMetrics().horizontalAdvance(p->caption()), p->width() - 2);
    }
    for (auto* l : window.findChildren<QLabel*>()) {
        const QWidget* parent = l->parentWidget();
        if (l->objectName().isEmpty() || !parent || l->inherits("QTipLabel"))
            continue;
        report(l, l->text(), l->x() + widestLine(l->fontMetrics(), l->text()), parent->width() - 2);
    }
    return cut;
}

class LanguageTexts : public ::testing::TestWithParam<SetCase> {
  protected:
    LanguageTexts() : form(rig.start({"AUTOOFF"})), window(form) {
        translations.follow(form.controls);
        dialogs.setWindow(&window);
        window.showCentered();
    }

    // As the user picks an item in the box.
    void choose(int item) {
        auto* box = window.findChild<QComboBox*>("Language");
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(item);
        emit box->activated(item);
        QApplication::processEvents();
    }

    // Another set first, so that a text the switch leaves as it was shows.
    void switchTo(const SetCase& c) {
        choose(c.item == 3 ? 5 : 3);
        choose(c.item);
    }

    isdnta::test::Rig rig;
    TForm1& form;
    MainWindow window;
    QtTranslations translations;
    QtDialogs dialogs;
};

TEST_P(LanguageTexts, EveryAddedTextIsTheSetsOwn) {
    const SetCase& c = GetParam();
    switchTo(c);
    const MessageSet& english = messageSet(LangSet::English);
    const MessageSet& set = messageSet(c.set);
    for (int i = msg::FieldAccepts; i < msg::Count; ++i) {
        ASSERT_NE(set.entries[i], nullptr) << "entry " << i;
        EXPECT_EQ(form.state.Msg[i], set.entries[i]) << "entry " << i << " after the switch";
        if (c.set != LangSet::English && !kFormatsOnly.contains(i)) {
            EXPECT_NE(form.state.Msg[i], english.entries[i]) << "entry " << i << " is English";
        }
    }
    // The one added text on a button of its own.
    EXPECT_EQ(form.Button6.Text(), set.entries[msg::RestoreButton]);
}

TEST_P(LanguageTexts, NoCaptionIsCut) {
    const SetCase& c = GetParam();
    switchTo(c);
    // Hidden controls too: the POTS panel, the restore button.
    form.PotsSet.setVisible(true);
    form.Button6.setVisible(true);
    // The time left under the gauge, as a run shows it.
    form.TimeLeft.setText(formatEntry(form.state.Msg[msg::TimeLeft], "12:34") + "\n" +
                          form.state.Msg[msg::KeepSwitchedOn]);
    form.TimeLeft.setVisible(true);
    form.TabUpGrade.userSelect(1);
    QApplication::processEvents();
    const std::vector<std::string> cut = cutCaptions(window);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST_P(LanguageTexts, QtsOwnButtonsSpeakTheSetsLanguage) {
    const SetCase& c = GetParam();
    if (c.set != LangSet::English && !QFile::exists(QtTranslations::defaultFolder() + "/qtbase_" +
                                                    QtTranslations::qtNames(c.set).back() + ".qm"))
        GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
    switchTo(c);
    QString yes, no;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        box->done(QMessageBox::No);
    });
    EXPECT_FALSE(dialogs.ask(form.state.Msg[msg::QuitQuestion]));
    EXPECT_EQ(yes.toStdString(), c.yes);
    EXPECT_EQ(no.toStdString(), c.no);
}

INSTANTIATE_TEST_SUITE_P(EverySet, LanguageTexts, ::testing::ValuesIn(kSets),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace isdnta::qt
