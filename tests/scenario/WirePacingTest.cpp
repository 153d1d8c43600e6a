// The firmware transfer against the wire: a file whose lines take longer on
// a 115200 line than their 4 ms pause, on ports whose count of bytes still
// to go is true, lags the wire (a USB adapter's unseen FIFO) or is always 0
// (a pseudo-terminal, a terminal server). The run must be the honest port's
// run on all of them, and the lines must never run far ahead of the wire.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"
#include "upgrade/Schedule.h"

namespace isdnta::test {
namespace {

using sim::AdapterOptions;

const char* const kFile = "/fw/big.s37";

struct UpgradeSeen {
    std::vector<std::pair<std::string, Millis>> commands;  // after the click
    std::vector<std::pair<std::string, Millis>> status;    // Panel14's, but the progress
    long mostLinesBehind = 0;                              // handed over, not yet received
    std::string endText;
    bool exact = false;
};

// One whole upgrade with a file of `bytes` in srec_cat's records, on a
// 115200 line whose count leaves out `hidden` bytes.
UpgradeSeen upgrade(std::size_t bytes, long hidden) {
    Rig rig;
    const std::vector<std::uint8_t> image = testImage(bytes);
    rig.system.put(kFile, srecCatFile(image));
    AdapterOptions o;
    o.baud = 115200;
    o.hiddenQueue = hidden;
    sim::Adapter& adapter = rig.ports.add(3, o);
    TForm1& f = rig.start({"AUTOOFF"});
    rig.loop.runFor(1000);
    f.Edit1.setText(kFile);
    f.ComPort.setText("COM3");
    f.UPGRADE.userClick();
    const Millis t0 = rig.runUntilUpgradeSteps();
    UpgradeSeen run;
    long linesOut = 0;
    f.Comm1.addObserver([&](PortEvent e, int, std::string_view b) {
        if (e != PortEvent::Tx || b != "\r")  // a firmware line's CR goes alone
            return;
        ++linesOut;
        run.mostLinesBehind = std::max(run.mostLinesBehind, linesOut - adapter.firmwareLines());
    });
    rig.loop.runUntil([&] { return !f.upgradeRunning(); }, 3600000);
    for (const auto& r : rig.events(PortEvent::Tx, 3))
        if (r.at >= t0 && r.bytes.size() > 1 && r.bytes.back() == '\r')
            run.commands.emplace_back(r.bytes, r.at - t0);
    for (const auto& r : rig.texts("Panel14"))
        if (r.at >= t0 && !r.text.starts_with(english(msg::Loading)))
            run.status.emplace_back(r.text, r.at - t0);
    run.endText = f.Panel14.Text();
    run.exact = adapter.upgraded() && adapter.badRecords() == 0 && adapter.flatImage() == image;
    return run;
}

struct PortCase {
    const char* name;
    long hidden;
};

class WirePacing : public testing::TestWithParam<PortCase> {};

// 256 KiB: 8,195 lines of 79 bytes, 56 s on the wire against 34 s of
// pauses. Handed over at the pauses' pace, 20 s of it would still be on its
// way when the step after the file gives up.
TEST_P(WirePacing, AWirePacedFileRunsAsOnAnHonestPort) {
    static const UpgradeSeen honest = upgrade(256 * 1024, 0);
    ASSERT_EQ(honest.endText, english(msg::UpgradeDone));
    ASSERT_TRUE(honest.exact);

    const UpgradeSeen run =
        GetParam().hidden == 0 ? honest : upgrade(256 * 1024, GetParam().hidden);
    EXPECT_EQ(run.endText, english(msg::UpgradeDone));
    EXPECT_TRUE(run.exact);
    EXPECT_EQ(run.commands, honest.commands);
    EXPECT_EQ(run.status, honest.status);
    // The file takes the wire's time: the adapter is told "N" no sooner
    // than 3 s after the last byte can have arrived.
    const Millis wire = 8195LL * 79 * 10 * 1000 / 115200;
    const auto n = std::find_if(run.commands.begin(), run.commands.end(),
                                [](const auto& c) { return c.first == "N\r"; });
    ASSERT_NE(n, run.commands.end());
    EXPECT_GE(n->second, 1400 + wire + 3000);
    // No more than half a second of lines (79 bytes take 6.9 ms) is ever
    // on its way where no count shows it; besides, the line being written
    // and those the adapter hears only at the next write.
    EXPECT_LE(run.mostLinesBehind, 500 * 115200 / 10 / 1000 / 79 + 3);
}

INSTANTIATE_TEST_SUITE_P(Ports, WirePacing,
                         testing::Values(PortCase{"TrueCount", 0},
                                         PortCase{"CountLagsByAFifo", 4096},
                                         PortCase{"CountAlwaysZero", 10000000}),
                         [](const auto& p) { return std::string(p.param.name); });

// Lines that fit their 4 ms pause (srecordFile's 42 characters) never wait
// for the wire, on any port: every line goes out 4 ms after the last.
TEST(WirePacingShortLines, LinesThatFitTheirPauseKeepThePace) {
    for (const long hidden : {0L, 10000000L}) {
        Rig rig;
        rig.system.put(kFile, srecordFile(testImage(64 * 1024)));
        AdapterOptions o;
        o.baud = 115200;
        o.hiddenQueue = hidden;
        rig.ports.add(3, o);
        TForm1& f = rig.start({"AUTOOFF"});
        rig.loop.runFor(1000);
        f.Edit1.setText(kFile);
        f.ComPort.setText("COM3");
        f.UPGRADE.userClick();
        rig.runUntilUpgradeSteps();
        rig.loop.runUntil([&] { return !f.upgradeRunning(); }, 3600000);
        EXPECT_EQ(f.Panel14.Text(), english(msg::UpgradeDone));
        std::vector<Millis> crs;
        for (const auto& r : rig.events(PortEvent::Tx, 3))
            if (r.bytes == "\r")
                crs.push_back(r.at);
        ASSERT_GT(crs.size(), 4000u);
        for (std::size_t i = 2; i + 1 < crs.size(); ++i)
            ASSERT_EQ(crs[i] - crs[i - 1], kLinePause) << "line " << i << ", hidden " << hidden;
    }
}

}  // namespace
}  // namespace isdnta::test
