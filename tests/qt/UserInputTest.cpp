// User input goes into the model first; the widgets then show what the
// model made of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <memory>
#include <string>

#include "form/FormDesign.h"
#include "qt/MainWindow.h"
#include "support/Rig.h"
#include "views/NotebookView.h"
#include "views/ViewTree.h"

namespace isdnta::qt {
namespace {

// Sends mouse and key events to the widgets and checks what the control model holds and raises,
// and what the widget shows afterwards. The fixture fills a Controls from formDesign() and has a
// ViewTree build the widgets under a plain root, so a test reaches one control from both ends, c()
// for the model and w() for the widget. The second fixture uses MainWindow and sends the mouse to
// its window handle, leaving Qt to find the widget under the point.
class UserInputTest : public ::testing::Test {
  protected:
    UserInputTest() {
        for (auto& d : formDesign())
            controls.add(d);
        tree = std::make_unique<ViewTree>(controls, &root);
        root.resize(503, 396);
        root.show();
    }
    Control& c(const std::string& name) { return controls.get(name); }
    template <typename W>
    W* w(const std::string& name) {
        return qobject_cast<W*>(tree->widget(name));
    }

    // Members are destroyed from the bottom up: the tree goes first, while the root and the
    // controls it was built on still exist.
    Controls controls;
    QWidget root;
    std::unique_ptr<ViewTree> tree;
};

TEST_F(UserInputTest, ClicksRaiseTheControlsEvents) {
    int upgrade = 0, label = 0;
    c("UPGRADE").onClick = [&] { ++upgrade; };
    c("Label1").onClick = [&] { ++label; };
    QTest::mouseClick(w<QPushButton>("UPGRADE"), Qt::LeftButton);
    QTest::mouseClick(w<QLabel>("Label1"), Qt::LeftButton);
    EXPECT_EQ(upgrade, 1);
    EXPECT_EQ(label, 1);

    // A control the model disabled takes no clicks, whatever the widget does.
    c("UPGRADE").setEnabled(false);
    c("UPGRADE").userClick();
    EXPECT_EQ(upgrade, 1);
}

TEST_F(UserInputTest, DoubleClickIsOneClickAndOneDoubleClick) {
    int clicks = 0, doubles = 0;
    c("Edit1").onClick = [&] { ++clicks; };
    c("Edit1").onDblClick = [&] { ++doubles; };
    // What the platform sends for a double click.
    QWidget* edit = w<QLineEdit>("Edit1");
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const QPointF at(5, 5);
        // This is the state after the event: on a release the left button is already up, though it
        // is still the button the event is about.
        const auto buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, edit->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(edit, &e);
    }
    // The first press and release make the one click; the release that ends the double click must
    // add none, and the plain click below must count again.
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UserInputTest, TypingGoesThroughTheModel) {
    std::string seen;
    c("Edit1").onChange = [&] { seen = c("Edit1").Text(); };
    QTest::keyClicks(w<QLineEdit>("Edit1"), "a.s37");
    EXPECT_EQ(c("Edit1").Text(), "a.s37");
    EXPECT_EQ(seen, "a.s37");

    // The model has the last word: a handler that refuses the input wins.
    c("Edit1").onChange = [&] { c("Edit1").setText("fixed"); };
    QTest::keyClicks(w<QLineEdit>("Edit1"), "x");
    EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "fixed");
}

TEST_F(UserInputTest, ComboBoxPickAndTypeReachTheModel) {
    auto* combo = w<QComboBox>("ComPort");
    int changes = 0;
    c("ComPort").onChange = [&] { ++changes; };
    // Emitting the signal by hand leaves the combo's own current index alone, so the 4 can reach
    // the model only as the signal's argument.
    combo->activated(4);  // as when the user picks the fifth entry
    EXPECT_EQ(c("ComPort").ItemIndex(), 4);
    EXPECT_EQ(c("ComPort").Text(), "COM5");
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "COM2");
    EXPECT_EQ(c("ComPort").Text(), "COM2");
    EXPECT_EQ(c("ComPort").ItemIndex(), 1);
    EXPECT_EQ(combo->count(), 8);  // typed text is not added to the list
    // One change for the pick and one for each of the four typed characters: 1 + 4 = 5.
    EXPECT_EQ(changes, 5);
}

TEST_F(UserInputTest, RadioButtonAndTabChoicesReachTheModel) {
    c("PotsSet").setVisible(true);
    // PageUpgrade is up at the start, so the click on tab 0 further down proves something only
    // after a move to tab 1.
    c("TabUpGrade").setItemIndex(1);
    auto buttons = tree->widget("CallC")->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(c("CallC").ItemIndex(), 1);

    auto* tabs = dynamic_cast<NotebookView*>(tree->view("TabUpGrade"))->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(c("TabUpGrade").ItemIndex(), 0);
    EXPECT_FALSE(tree->widget("PageUpgrade")->isHidden());
    EXPECT_TRUE(tree->widget("PageSetting")->isHidden());
}

TEST_F(UserInputTest, MemoKeysReachKeyPressAndTheMemoShowsTheModel) {
    c("Memo1").setVisible(true);
    std::string keys;
    c("Memo1").onKeyPress = [&](char ch) { keys += ch; };
    auto* memo = w<QPlainTextEdit>("Memo1");
    memo->setFocus();
    QTest::keyClicks(memo, "ATZ");
    QTest::keyClick(memo, Qt::Key_F1);  // no character: nothing is sent
    QTest::keyClick(memo, Qt::Key_Left);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "AX");
    QTest::keyClick(memo, Qt::Key_Backspace);
    // The handler gets Return as CR and Backspace as \b, while the model stores CR LF and drops
    // the X: "Memo1", "ATZ", CR LF, then "AX" less its last character. The widget shows the break
    // as a single \n.
    EXPECT_EQ(keys, "ATZ\rAX\b");
    EXPECT_EQ(c("Memo1").Text(), "Memo1ATZ\r\nA");
    EXPECT_EQ(memo->toPlainText(), "Memo1ATZ\nA");
    EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size());

    // Text the model appends lands after what is shown.
    c("Memo1").appendLine("OK");
    // The open line "A" is ended first, then "OK" follows with a line end of its own.
    EXPECT_EQ(memo->toPlainText(), "Memo1ATZ\nA\nOK\n");
}

// The form's window, with the mouse going through the window as the
// platform's does, so whatever lies on top of a control takes its clicks.
class UserInputWindowInput : public ::testing::Test {
  protected:
    UserInputWindowInput() : form(rig.start({"AUTOOFF"})), window(form) {
        window.showCentered();
        // The clicks go to the native window, so it must be exposed first. A constructor cannot
        // use gtest's ASSERT macros, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPoint centreOf(const std::string& name) {
        QWidget* w = window.views().widget(name);
        return w->mapTo(&window, w->rect().center());
    }

    isdnta::test::Rig rig;
    TForm1& form;
    MainWindow window;
};

TEST_F(UserInputWindowInput, FileFieldDoubleClickAndOpenButtonReachTheForm) {
    int doubles = 0, opens = 0;
    form.Edit1.onDblClick = [&] { ++doubles; };
    form.SpeedButton2.onClick = [&] { ++opens; };
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, centreOf("Edit1"));
    EXPECT_EQ(doubles, 1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf("SpeedButton2"));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(doubles, 1);
}

}  // namespace
}  // namespace isdnta::qt
