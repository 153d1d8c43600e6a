// The way back after an interrupted upgrade, in the window, in virtual time:
// an adapter left in the middle of its firmware (it takes what it gets as
// firmware records) and one switched off and on since (its upgrade driver
// answers) are each found by the scan and named on their port with what to
// do; doing it brings the adapter back with the file's image.
#include <gtest/gtest.h>

#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

const char* const kFile = "/fw/new.abs";
constexpr Millis kLimit = 600000;

class InterruptedUpgrade : public testing::Test {
  protected:
    InterruptedUpgrade() {
        image = testImage(20 * 16);
        rig.system.put(kFile, srecordFile(image));
    }
    bool idle() const {
        const TForm1& f = *rig.form;
        return !f.Timer1.Enabled() && !f.Timer2.Enabled() && !f.Timer3.Enabled() &&
               !f.upgradeRunning();
    }
    // The program started anew, as a technician starts it after the first
    // one ended; its start-up scan runs to its end.
    TForm1& restart() {
        if (rig.form) {
            rig.form->FormDestroy();
            rig.form.reset();
        }
        rig.dialogs.shown.clear();
        TForm1& f = rig.start();
        EXPECT_TRUE(rig.loop.runUntil([&] { return idle(); }, kLimit));
        return f;
    }
    // A warning naming the port and what to do, and the port in the list.
    void expectToldOfTheDriver(TForm1& f, int entry) {
        ASSERT_EQ(rig.dialogs.shown.size(), 1u);
        EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Warning);
        EXPECT_EQ(rig.dialogs.shown[0].text, formatEntry(english(entry), 3));
        EXPECT_EQ(f.ComPort.Text(), "COM3");
        EXPECT_EQ(f.Panel14.Text(), english(msg::Ready));
        EXPECT_FALSE(f.Comm1.isOpen());
    }
    // Upgrade clicked: the run ends well, with the file's image.
    void upgradeWorks(TForm1& f) {
        rig.dialogs.shown.clear();
        f.Edit1.userEdit(kFile);
        f.UPGRADE.userClick();
        ASSERT_TRUE(rig.loop.runUntil([&] { return idle(); }, kLimit));
        EXPECT_EQ(f.Panel14.Text(), english(msg::UpgradeDone));
        EXPECT_TRUE(rig.dialogs.shown.empty());
        EXPECT_TRUE(adapter->upgraded());
        EXPECT_FALSE(adapter->erased());
        EXPECT_EQ(adapter->flatImage(), image);
        EXPECT_EQ(f.Panel9.Text(), adapter->options().newVersionLine);
        // And the next scan finds the adapter itself, with its settings.
        rig.dialogs.shown.clear();
        f.Label1.userClick();
        ASSERT_TRUE(rig.loop.runUntil([&] { return idle(); }, kLimit));
        EXPECT_EQ(f.Panel7.Text(), adapter->options().newVersionLine);
        EXPECT_TRUE(rig.dialogs.shown.empty());
    }

    Rig rig;
    sim::Adapter* adapter = nullptr;
    std::vector<std::uint8_t> image;
};

// The program ended during the erase (a signal, the window closed): the
// adapter waits for its firmware and calls the scan's commands bad records.
// Switched off and on, it is found again in its driver and takes the file.
TEST_F(InterruptedUpgrade, StillInTheMiddleOfItsFirmwareThenRestarted) {
    adapter = &rig.ports.add(3);
    TForm1& first = restart();
    first.Edit1.userEdit(kFile);
    first.UPGRADE.userClick();
    ASSERT_TRUE(rig.loop.runUntil([&] { return adapter->inFirmwarePhase(); }, kLimit));
    rig.loop.runFor(1000);  // erasing

    TForm1& f = restart();
    expectToldOfTheDriver(f, msg::DriverWaiting);
    EXPECT_EQ(f.Panel7.Text().rfind("Bad record ", 0), 0u) << f.Panel7.Text();
    EXPECT_TRUE(adapter->inFirmwarePhase());

    // As it says: off and on, then COM PORT.
    adapter->powerCycle();
    rig.dialogs.shown.clear();
    f.Label1.userClick();
    ASSERT_TRUE(rig.loop.runUntil([&] { return idle(); }, kLimit));
    expectToldOfTheDriver(f, msg::DriverRestarted);
    EXPECT_EQ(f.Panel7.Text(), "Upgrade driver V1.3: no firmware");
    upgradeWorks(f);
}

// Switched on after an interrupted upgrade: the driver answers; Upgrade
// as the warning says brings the adapter back.
TEST_F(InterruptedUpgrade, RestartedInItsDriver) {
    sim::AdapterOptions o;
    o.inDriver = true;
    adapter = &rig.ports.add(3, o);
    TForm1& f = restart();
    expectToldOfTheDriver(f, msg::DriverRestarted);
    upgradeWorks(f);
}

// An adapter that works is found first, wherever one in its driver is.
TEST_F(InterruptedUpgrade, AWorkingAdapterElsewhereIsFoundAsEver) {
    sim::AdapterOptions o;
    o.inDriver = true;
    rig.ports.add(2, o);
    adapter = &rig.ports.add(3);
    TForm1& f = restart();
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_EQ(f.ComPort.Text(), "COM3");
    EXPECT_EQ(f.Panel7.Text(), adapter->options().versionLine);
}

}  // namespace
}  // namespace isdnta::test
