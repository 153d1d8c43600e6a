// The settings write and the lines about the settings, as the user meets
// them in the window: clicks on real widgets, the form in virtual time
// against the emulated adapter, what the widgets then show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "qt/MainWindow.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Texts.h"
#include "views/NotebookView.h"

namespace isdnta::qt {
namespace {

using isdnta::test::english;

class SettingsWindowTest : public isdnta::test::ScratchDirTest {
  protected:
    SettingsWindowTest() : ScratchDirTest("qt-settings") {}
    // The adapter on COM3; a start without the scan, on that port.
    void start(const char* knobs = "") {
        sim::AdapterOptions o;
        std::string why;
        ASSERT_TRUE(sim::parseAdapterOptions(knobs, o, &why)) << why;
        o.settings.standby = 9;
        adapter = &rig.ports.add(3, std::move(o));
        form = &rig.start({"AUTOOFF"});
        form->setConfirmWrites(true);
        form->setSettingsBackupFolder(dir_ + "/settings");
        window = std::make_unique<MainWindow>(*form);
        window->showCentered();
        form->ComPort.setText("COM3");
        rig.loop.runFor(1000);
    }
    template <typename W>
    W* widget(const char* name) {
        return qobject_cast<W*>(window->views().widget(name));
    }
    void click(const char* name) {
        QWidget* w = window->views().widget(name);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // The detect button: the scan finds the adapter and reads its settings.
    void detect() {
        click("SpeedButton1");
        rig.loop.runFor(20000);
        ASSERT_EQ(form->ComPort.Text(), "COM3");
    }
    void tab(int i) {
        QTabBar* bar = dynamic_cast<NotebookView*>(window->views().view("TabUpGrade"))->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        ASSERT_EQ(form->TabUpGrade.ItemIndex(), i);
    }
    // Until the port is free again, then a second for the scan's timer.
    void settle() {
        rig.loop.runUntil([&] { return !form->settingsWalkRunning() && !form->upgradeRunning(); },
                          600000);
        rig.loop.runFor(1000);
        QApplication::processEvents();
    }
    // A label the user sees: shown on the page in front, within the window.
    bool seen(QLabel* label) {
        return label->isVisible() &&
               window->rect().contains(label->mapTo(window.get(), label->rect().bottomRight()));
    }

    isdnta::test::Rig rig;
    sim::Adapter* adapter = nullptr;
    TForm1* form = nullptr;
    std::unique_ptr<MainWindow> window;
};

// OK on the POTS panel: the page the user is on says the write was stored
// and read back as written, in English and after a switch to Chinese.
TEST_F(SettingsWindowTest, AWriteIsConfirmedOnTheTabWhereTheUserIs) {
    start();
    detect();
    tab(1);
    auto* line = widget<QLabel>("Label23");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "");
    click("SetPots");
    auto* msn = widget<QLineEdit>("MSN2");
    msn->setFocus();
    msn->selectAll();
    QTest::keyClicks(msn, "555");
    click("Button2");
    ASSERT_TRUE(form->settingsWalkRunning());
    QApplication::processEvents();
    EXPECT_EQ(line->text().toStdString(), english(msg::WriteWriting));
    EXPECT_TRUE(seen(line));
    settle();
    EXPECT_EQ(adapter->stored().incoming[1].msn, "555");
    EXPECT_EQ(form->TabUpGrade.ItemIndex(), 1);
    EXPECT_TRUE(seen(line));
    EXPECT_EQ(line->text().toStdString(), english(msg::WriteAsWritten));

    form->Language.userSelect(3);  // Chinese-PRC
    QApplication::processEvents();
    EXPECT_EQ(line->text().toStdString(),
              messageSet(LangSet::ChineseSimplified).entries[msg::WriteAsWritten]);
    EXPECT_TRUE(seen(line));
}

// Read back otherwise: the line names the setting, its hint both values.
TEST_F(SettingsWindowTest, AWriteReadBackOtherwiseNamesTheSetting) {
    start("answer=ATSTBY?/STBY=4");
    detect();
    tab(1);
    click("SetPots");
    form->DialS.userSelect(5);  // 8 s
    click("Button2");
    settle();
    auto* line = widget<QLabel>("Label23");
    EXPECT_TRUE(seen(line));
    EXPECT_EQ(line->text().toStdString(),
              formatEntry(english(msg::WriteNotAsWritten), "Dial Standby"));
    EXPECT_NE(line->toolTip().toStdString().find("Dial Standby: 8 -> 4"), std::string::npos)
        << line->toolTip().toStdString();
}

// After an upgrade that changed a setting: the line under the buttons and
// Restore settings; Restore read back as written ends both, and a fresh
// scan leaves no line of the last run.
TEST_F(SettingsWindowTest, TheUpgradesLinesGoWhenWhatTheyToldOfIsGone) {
    start("losesettings=standby");
    rig.system.put("/fw/new.abs", isdnta::test::srecordFile(isdnta::test::testImage(8 * 16)));
    form->Edit1.setText("/fw/new.abs");
    click("UPGRADE");
    settle();
    auto* line = widget<QLabel>("Label22");
    auto* restore = widget<QPushButton>("Button6");
    ASSERT_EQ(form->Label22.Text(), formatEntry(english(msg::SettingsChanged), 1));
    EXPECT_TRUE(seen(line));
    EXPECT_TRUE(restore->isVisible());

    click("Button6");
    settle();
    EXPECT_EQ(adapter->stored().standby, 9);
    EXPECT_FALSE(restore->isVisible());
    EXPECT_EQ(line->text().toStdString(), english(msg::WriteAsWritten));

    click("SpeedButton1");
    QApplication::processEvents();
    EXPECT_EQ(line->text(), "");
    rig.loop.runFor(20000);
    QApplication::processEvents();
    EXPECT_EQ(line->text(), "");
    EXPECT_FALSE(restore->isVisible());
}

}  // namespace
}  // namespace isdnta::qt
