// The control model shown by the views: placement, visibility and every
// kind of property change reaching its widget.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <functional>
#include <memory>

#include "form/FormDesign.h"
#include "support/PaintCounter.h"
#include "support/ProcessEvents.h"
#include "views/GaugeWidget.h"
#include "views/MemoView.h"
#include "views/NotebookView.h"
#include "views/PanelWidget.h"
#include "views/ViewTree.h"
#include "views/WindowFont.h"

namespace isdnta::qt {
namespace {

// Changes properties on the control model and checks that the widgets follow, in place,
// visibility, text, font and painting. The fixture builds model and ViewTree as one pair but does
// not show the root, so tests that need it on screen show it themselves. A derived fixture does
// that and counts paint events, to see that repaintDirty() paints what changed and leaves the rest
// alone. The last tests use a GaugeWidget alone, without model or tree.
class ViewTreeTest : public ::testing::Test {
  protected:
    ViewTreeTest() {
        for (auto& d : formDesign())
            controls.add(d);
        tree = std::make_unique<ViewTree>(controls, &root);
    }
    template <typename W>
    W* w(const std::string& name) {
        auto* widget = qobject_cast<W*>(tree->widget(name));
        // ASSERT macros need a function returning void, so a missing widget or a wrong class is
        // recorded here by name and the caller still gets the null.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    Controls controls;
    QWidget root;
    std::unique_ptr<ViewTree> tree;
};

TEST_F(ViewTreeTest, EveryControlSitsAtItsDesignPlaceUnderItsParent) {
    for (const auto& d : formDesign()) {
        if (d.parent.empty())
            continue;
        QWidget* widget = tree->widget(d.name);
        ASSERT_NE(widget, nullptr) << d.name;
        // The plain root takes the place of Form1. Design positions count from the parent's
        // corner, as geometry() does, so the two compare without any mapping.
        const QWidget* parentArea = d.parent == "Form1" ? &root : tree->widget(d.parent);
        EXPECT_EQ(widget->parentWidget(), parentArea) << d.name;
        const QRect g = widget->geometry();
        EXPECT_EQ(g.topLeft(), QPoint(d.left, d.top)) << d.name;
        EXPECT_EQ(g.height(), d.height) << d.name;
        // Labels may grow to fit their caption, nothing shrinks.
        if (d.kind == ControlKind::Label)
            EXPECT_GE(g.width(), d.width) << d.name;
        else
            EXPECT_EQ(g.width(), d.width) << d.name;
    }
}

TEST_F(ViewTreeTest, HiddenControlsAndOtherPagesAreHidden) {
    for (const auto& d : formDesign()) {
        if (d.parent.empty())
            continue;
        const bool otherPage = d.kind == ControlKind::Page && d.name != "PageUpgrade";
        // isHidden() tells the widget's own state. The root is not shown in this test, so
        // isVisible() would be false for all of them. A page can be hidden by the notebook
        // although its design says visible.
        EXPECT_EQ(tree->widget(d.name)->isHidden(), !d.visible || otherPage) << d.name;
    }
}

TEST_F(ViewTreeTest, ModelChangesReachTheWidgets) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"label caption", [&] { controls.get("Label3").setText("Datei:"); },
         [&] { return w<QLabel>("Label3")->text() == "Datei:"; }},
        {"edit text", [&] { controls.get("Edit1").setText("fw.s37"); },
         [&] { return w<QLineEdit>("Edit1")->text() == "fw.s37"; }},
        {"button caption", [&] { controls.get("UPGRADE").setText("Go"); },
         [&] { return w<QPushButton>("UPGRADE")->text() == "Go"; }},
        {"panel caption", [&] { controls.get("Panel14").setText("Detecting COM3..."); },
         [&] { return w<PanelWidget>("Panel14")->caption() == "Detecting COM3..."; }},
        {"group box caption", [&] { controls.get("Pots1").setText("Port 1"); },
         [&] { return w<QGroupBox>("Pots1")->title() == "Port 1"; }},
        {"combo item index and text", [&] { controls.get("ComPort").setItemIndex(3); },
         [&] {
             auto* cb = w<QComboBox>("ComPort");
             return cb->currentIndex() == 3 && cb->currentText() == "COM4";
         }},
        {"combo text outside its items", [&] { controls.get("ComPort").setText("COM9"); },
         [&] { return w<QComboBox>("ComPort")->currentText() == "COM9"; }},
        {"combo item", [&] { controls.get("Language").setItem(1, "Espanol"); },
         [&] { return w<QComboBox>("Language")->itemText(1) == "Espanol"; }},
        {"list box item index", [&] { controls.get("ListBox1").setItemIndex(2); },
         [&] { return w<QListWidget>("ListBox1")->currentRow() == 2; }},
        {"radio group item index", [&] { controls.get("CodeC").setItemIndex(1); },
         [&] {
             const auto buttons = w<QGroupBox>("CodeC")->findChildren<QAbstractButton*>();
             return buttons.size() == 2 && !buttons[0]->isChecked() && buttons[1]->isChecked();
         }},
        {"radio group caption", [&] { controls.get("CallC").setText("Llamada"); },
         [&] { return w<QGroupBox>("CallC")->title() == "Llamada"; }},
        {"gauge value",
         [&] {
             controls.get("Progress").setMax(8);
             controls.get("Progress").setValue(2);
         },
         [&] { return w<GaugeWidget>("Progress")->percent() == 25; }},
        {"notebook tab caption", [&] { controls.get("TabUpGrade").setItem(1, "AJUSTES"); },
         [&] {
             auto* nb = dynamic_cast<NotebookView*>(tree->view("TabUpGrade"));
             return nb && nb->tabBar()->tabText(1) == "AJUSTES";
         }},
        {"notebook page", [&] { controls.get("TabUpGrade").setItemIndex(1); },
         [&] {
             return tree->widget("PageUpgrade")->isHidden() &&
                    !tree->widget("PageSetting")->isHidden();
         }},
        {"visible", [&] { controls.get("Memo1").setVisible(true); },
         [&] { return !tree->widget("Memo1")->isHidden(); }},
        {"memo text with CR LF breaks", [&] { controls.get("Memo1").setText("ATI0\r\r\nOK\r\n"); },
         [&] { return w<QPlainTextEdit>("Memo1")->toPlainText() == "ATI0\nOK\n"; }},
        {"hidden", [&] { controls.get("Edit2").setVisible(false); },
         [&] { return tree->widget("Edit2")->isHidden(); }},
        {"disabled", [&] { controls.get("Cancel").setEnabled(false); },
         [&] { return !tree->widget("Cancel")->isEnabled(); }},
        {"moved and resized",
         [&] {
             controls.get("Progress").setTop(84);
             controls.get("Progress").setWidth(200);
         },
         [&] { return tree->widget("Progress")->geometry() == QRect(104, 84, 200, 25); }},
        {"hint as tooltip", [&] { controls.get("Label1").setHint("Pulse para detectar"); },
         [&] { return tree->widget("Label1")->toolTip() == "Pulse para detectar"; }},
    };
    // The changes pile up on one model, with no reset between cases: the "COM9" case starts from
    // the "COM4" left by the one before it. A new case must not count on design values that an
    // earlier one has changed.
    for (const auto& k : cases) {
        k.change();
        EXPECT_TRUE(k.shown()) << k.what;
    }
}

// A hidden memo takes no text; shown, it has the model's whole text, and
// goes on appending from there.
TEST_F(ViewTreeTest, AMemoHiddenDuringABurstShowsTheFullTextOnceShown) {
    struct Case {
        const char* what;
        std::function<void(Control&)> whileHidden;
    };
    const std::string line = "ISDN TA V2.23 ready\r\n";
    const Case cases[] = {
        {"appended",
         [&](Control& m) {
             for (int i = 0; i < 500; ++i)
                 m.appendText(line);
         }},
        {"cut and refilled",
         [&](Control& m) {
             for (int i = 0; i < 300; ++i) {
                 // Starting the search at length - 3 passes over the final CR LF and finds the
                 // break before it, so just the last line is kept. First cut: 8 characters of
                 // "before" and its break plus 48 lines of 21 make 1016; the break found is at
                 // 993, and the 21 characters from 995 on remain.
                 if (m.textLength() > 1000)
                     m.setText(m.Text().substr(m.Text().rfind("\r\n", m.textLength() - 3) + 2));
                 m.appendText(line);
             }
         }},
        {"a CR left open, then its LF",
         [&](Control& m) {
             // The CR and its LF arrive in separate appends and must still come out as one line
             // break.
             m.appendText("OK\r");
             m.appendText("\nAT");
         }},
        {"cleared", [&](Control& m) { m.clear(); }},
    };
    Control& memo = controls.get("Memo1");
    auto* widget = w<QPlainTextEdit>("Memo1");
    for (const auto& k : cases) {
        memo.setVisible(true);
        // The text is set while the memo is shown, so the widget holds it when the memo is hidden.
        // This also clears what the previous case left behind.
        memo.setText("before\r\n");
        memo.setVisible(false);
        k.whileHidden(memo);
        EXPECT_EQ(widget->toPlainText(), "before\n") << k.what << ": nothing laid out while hidden";
        // The root is not on screen in this test, so the view has to catch up on the control's own
        // visibility, not on the widget's isVisible().
        memo.setVisible(true);
        EXPECT_EQ(widget->toPlainText(), MemoView::displayText(memo.Text())) << k.what;
        EXPECT_EQ(widget->textCursor().position(), widget->toPlainText().size()) << k.what;
        // An append right after the catch-up shows that the view knows how far it has got: text
        // from the hidden time must be neither repeated nor lost.
        memo.appendText("more");
        EXPECT_EQ(widget->toPlainText(), MemoView::displayText(memo.Text())) << k.what;
    }
}

TEST_F(ViewTreeTest, FontsOfTheStatusLineTheWaitSignAndTheTabs) {
    auto* status = tree->widget("Panel14");
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(status->font().pixelSize(), WindowFont::qtPixels(13));
    EXPECT_EQ(tree->widget("Button4")->font().pixelSize(), WindowFont::qtPixels(16));
    EXPECT_TRUE(tree->widget("Button4")->font().bold());
    auto* nb = dynamic_cast<NotebookView*>(tree->view("TabUpGrade"));
    ASSERT_NE(nb, nullptr);
    // Qt hands a parent's font down to its children, so a font set on the whole notebook, not just
    // on its tab bar, could reach the controls on the pages.
    EXPECT_EQ(nb->tabBar()->font().pixelSize(), WindowFont::qtPixels(11));
    // The tabs' small font stays on the tabs.
    EXPECT_EQ(tree->widget("Label1")->font().pixelSize(), WindowFont::qtPixels(13));
}

TEST_F(ViewTreeTest, TheWaitSignLiesOverTheNotebook) {
    root.resize(503, 396);
    controls.get("Button4").setVisible(true);
    root.show();
    QWidget* hit = root.childAt(96 + 160, 147 + 56);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == tree->widget("Button4") || tree->widget("Button4")->isAncestorOf(hit));
}

TEST_F(ViewTreeTest, ModelOutlivingTheViewsIsSafe) {
    // With the views gone, the controls must have no way left to call them. There is nothing to
    // compare: the test passes by getting through both changes, one on a label and one on a memo.
    tree.reset();
    controls.get("Label3").setText("still fine");
    controls.get("Memo1").appendLine("and this");
}

class ViewTreeRepaintDirty : public ViewTreeTest {
  protected:
    ViewTreeRepaintDirty() {
        controls.get("Memo1").setVisible(true);
        root.resize(503, 396);
        root.show();
        // The first paint after show() covers the whole window, so it has to be over before
        // counting starts. repaintDirty() then uses up the marks left by the setup, and the reset
        // puts the counts at zero.
        EXPECT_TRUE(test::processEventsUntil([&] { return paints.of(&root) > 0; }));
        tree->repaintDirty();
        paints.reset();
    }
    int painted(const std::string& name) { return paints.of(tree->widget(name)); }

    // Built after the base fixture, when the widgets exist, but before this constructor's body
    // shows them; destroyed before the root it watches.
    test::PaintCounter paints{root};
};

TEST_F(ViewTreeRepaintDirty, RepaintsOnlyTheWidgetsThatChanged) {
    controls.get("Progress").setValue(40);
    controls.get("Panel14").setText("Sending line 40");
    // The counts are read straight after this call, with no event processing between, so it must
    // paint at once and not merely schedule a paint.
    tree->repaintDirty();
    EXPECT_GE(painted("Progress"), 1);
    EXPECT_GE(painted("Panel14"), 1);
    for (const char* name : {"Memo1", "TabUpGrade", "PageUpgrade", "Firmware", "Panel1", "Edit1"})
        EXPECT_EQ(painted(name), 0) << name;
    // Qt also paints what lies behind a widget that does not fill its own area, so a zero here
    // asks more than that the root was not marked as changed.
    EXPECT_EQ(paints.of(&root), 0);

    // Once repainted, nothing is left to repaint.
    paints.reset();
    tree->repaintDirty();
    EXPECT_EQ(painted("Progress"), 0);
    EXPECT_EQ(painted("Panel14"), 0);

    // A hint is not drawn.
    controls.get("Edit1").setHint("another hint");
    tree->repaintDirty();
    EXPECT_EQ(painted("Edit1"), 0);
}

TEST_F(ViewTreeRepaintDirty, AHiddenOrMovedControlRepaintsWhereItWas) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"hidden", [&] { controls.get("Memo1").setVisible(false); }},
        {"moved", [&] { controls.get("Edit2").setTop(200); }},
    };
    for (const auto& k : cases) {
        // Without this the paints of the case before could satisfy the check on "Firmware".
        paints.reset();
        k.change();
        tree->repaintDirty();
        // The group box behind shows again where the control was.
        EXPECT_GE(painted("Firmware"), 1) << k.what;
        EXPECT_EQ(painted("Progress"), 0) << k.what;
    }
}

TEST(ViewTreeGaugeWidget, PercentDone) {
    struct Case {
        int min, max, value, percent;
    };
    // The result is rounded down: 2 of 3 is 66, and one short of 2,000,000,000 is 99, not 100.
    // That last case times 100 does not fit a 32-bit int, so the sum needs a wider type. The
    // minimum is taken off first: 3 in 2..4 is 1 of 2, or 50. An empty or reversed range gives 0
    // and must not divide by zero.
    const Case cases[] = {
        {0, 100, 0, 0}, {0, 100, 100, 100}, {0, 8, 2, 25}, {0, 3, 2, 66},
        {2, 4, 3, 50},  {0, 0, 0, 0},       {5, 3, 4, 0},  {0, 2000000000, 1999999999, 99},
    };
    for (const auto& k : cases)
        EXPECT_EQ(GaugeWidget::percent(k.min, k.max, k.value), k.percent)
            << k.min << ".." << k.max << " at " << k.value;
}

// Only the whole percentage is drawn, so a step that leaves it as it was
// (most of a transfer's 5,000 lines) asks for no paint.
TEST(ViewTreeGaugeWidget, RepaintsOnlyWhenTheDrawnPercentageChanges) {
    GaugeWidget gauge;
    gauge.resize(200, 20);
    gauge.setRange(0, 999);
    gauge.show();
    test::PaintCounter paints(gauge);
    ASSERT_TRUE(test::processEventsUntil([&] { return paints.of(&gauge) > 0; }));
    struct Step {
        int value;
        bool paints;
    };
    // With a range of 0 to 999, 9 is 0.9 percent and still draws 0, 10 is just over 1, and 19 is
    // 1.9 and still draws 1. 500 draws 50, and the same value again changes nothing.
    const Step steps[] = {{9, false}, {10, true}, {19, false}, {500, true}, {500, false}};
    for (const auto& k : steps) {
        paints.reset();
        gauge.setValue(k.value);
        // A paint asked for with update() arrives through the event queue. The queue is emptied
        // before counting, or a step that should stay unpainted would pass merely because its
        // paint was still waiting.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.of(&gauge) > 0, k.paints) << "to " << k.value;
    }
}

}  // namespace
}  // namespace isdnta::qt
