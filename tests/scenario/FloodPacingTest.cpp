// The firmware transfer while the line chatters: from line 10 on, 1 MB/s
// of bytes without line ends, or in lines, comes between the adapter's
// replies. In virtual time the run must be the quiet line's run to the
// millisecond: every line handed over when it was without the flood, the
// same texts, the same image in the adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FrontPorts.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

const char* const kFile = "/fw/new.s37";

struct FloodRun {
    std::vector<Millis> lines;  // each firmware line's CR handed over, from the click
    std::vector<std::pair<std::string, Millis>> commands;
    std::vector<std::pair<std::string, Millis>> status;
    std::string endText;
    bool exact = false;
    std::size_t received = 0;  // bytes from the adapter, flood and all
};

FloodRun upgrade(const std::string& file, const std::vector<std::uint8_t>& image,
                 const std::string& knobs) {
    Rig rig;
    rig.system.put(kFile, file);
    sim::AdapterOptions o;
    std::string why;
    EXPECT_TRUE(sim::parseAdapterOptions(knobs, o, &why)) << why;
    sim::Adapter& adapter = rig.ports.add(3, o);
    // Counts what the port hears, also while the transfer holds deliveries.
    std::size_t received = 0;
    FrontPorts counting(rig.ports);
    counting.onOpen = [&received](PortProvider::Sink s) {
        return [&received, s](std::string bytes) {
            received += bytes.size();
            s(std::move(bytes));
        };
    };
    rig.provider = &counting;
    TForm1& f = rig.start({"AUTOOFF"});
    rig.loop.runFor(1000);
    f.Edit1.setText(kFile);
    f.ComPort.setText("COM3");
    rig.portLog.clear();
    const Millis t0 = rig.loop.now();
    f.UPGRADE.userClick();
    EXPECT_TRUE(rig.loop.runUntil([&] { return !f.upgradeRunning(); }, 3600000));
    FloodRun run;
    for (const auto& r : rig.events(PortEvent::Tx, 3)) {
        if (r.bytes == "\r")
            run.lines.push_back(r.at - t0);
        else if (r.bytes.size() > 1 && r.bytes.back() == '\r' && !r.bytes.starts_with("S"))
            run.commands.emplace_back(r.bytes, r.at - t0);
    }
    run.received = received;
    for (const auto& r : rig.texts("Panel14"))
        run.status.emplace_back(r.text, r.at - t0);
    run.endText = f.Panel14.Text();
    run.exact = adapter.upgraded() && adapter.badRecords() == 0 && adapter.flatImage() == image;
    rig.form.reset();  // its port counts into `counting`
    return run;
}

struct FileCase {
    const char* name;
    bool srecCat;      // srec_cat's 32-byte records (lines paced by the wire), or 16-byte ones
    const char* line;  // the line's knobs, flood aside
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class FloodPacing : public testing::TestWithParam<FileCase> {};

TEST_P(FloodPacing, LinesKeepTheirPaceAndTheUpgradeIsExact) {
    const FileCase& c = GetParam();
    const std::vector<std::uint8_t> image = testImage(16 * 1024);
    const std::string file = c.srecCat ? srecCatFile(image) : srecordFile(image);
    const FloodRun quiet = upgrade(file, image, c.line);
    ASSERT_EQ(quiet.endText, english(msg::UpgradeDone));
    ASSERT_TRUE(quiet.exact);
    for (const char* flood : {"flood=10", "flood=10,floodends"}) {
        SCOPED_TRACE(flood);
        const FloodRun run = upgrade(file, image, std::string(c.line) + "," + flood);
        EXPECT_EQ(run.endText, english(msg::UpgradeDone));
        EXPECT_TRUE(run.exact);
        EXPECT_EQ(run.lines, quiet.lines);
        EXPECT_EQ(run.commands, quiet.commands);
        EXPECT_EQ(run.status, quiet.status);
        // A megabyte a second from line 10 to the last: it did chatter.
        const Millis flooded = run.lines.back() - run.lines[9];
        EXPECT_GE(run.received, quiet.received + static_cast<std::size_t>(flooded) * 1000 - 20000);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FloodPacing,
                         testing::Values(FileCase{"ShortLinesOnAQuickLine", false, ""},
                                         FileCase{"SrecCatOn115200", true, "baud=115200"},
                                         FileCase{"SrecCatOn115200CountAlwaysZero", true,
                                                  "baud=115200,hidden=10000000"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace isdnta::test
