// S-record lines: what is taken, what is refused and why; and whole files as
// srec_cat writes them, through the emulated adapter's upgrade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "sim/Adapter.h"
#include "sim/SRecord.h"

namespace isdnta::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using E = SRecordError;

// A row of the table. A refused line needs just its name, text and error: the test returns before
// it compares type, address and data, so their defaults are not read there.
struct LineCase {
    const char* what;
    const char* line;
    E error;
    int type = -1;
    std::uint32_t address = 0;
    Bytes data = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a parameter,
// where it would otherwise dump the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.what;
}

class SRecordLine : public testing::TestWithParam<LineCase> {};

TEST_P(SRecordLine, Parses) {
    const LineCase& c = GetParam();
    const SRecord r = parseSRecord(c.line);
    // Compared as words, so a failure shows both reasons in text.
    EXPECT_EQ(describe(r.error), std::string(describe(c.error))) << c.line;
    if (c.error != E::None)
        return;
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.data, c.data);
}

// The count covers address, data and checksum, and the checksum is the ones' complement of the low
// byte of the sum. For data16, 07 is 2 + 4 + 1 bytes; 07+7A+F0+0A+0A+0D+00 is 192 hex, and 92
// inverted gives 6D. The rows also fix which reason wins: one trailing blank is an odd length, two
// are bad hex; a wrong count is told before the checksum it spoils. The last address may be filled
// (FFFE and FFFF), but two bytes from FFFF would need 10000.
INSTANTIATE_TEST_SUITE_P(
    Table, SRecordLine,
    testing::Values(
        LineCase{"header", "S00600004844521B", E::None, 0, 0, {'H', 'D', 'R'}},
        LineCase{"data16", "S1077AF00A0A0D006D", E::None, 1, 0x7AF0, {0x0A, 0x0A, 0x0D, 0x00}},
        LineCase{"data24", "S20712345601020356", E::None, 2, 0x123456, {1, 2, 3}},
        LineCase{"data32", "S30789ABCDEFDEAD7D", E::None, 3, 0x89ABCDEF, {0xDE, 0xAD}},
        LineCase{"lowerCaseHex", "S30789abcdefdead7d", E::None, 3, 0x89ABCDEF, {0xDE, 0xAD}},
        LineCase{"dataRecordWithoutData", "S1030010EC", E::None, 1, 0x10, {}},
        LineCase{"lastAddressFilled", "S105FFFE0102FA", E::None, 1, 0xFFFE, {1, 2}},
        LineCase{"count16", "S5030003F9", E::None, 5, 3, {}},
        LineCase{"count24", "S604010000FA", E::None, 6, 0x10000, {}},
        LineCase{"start32", "S705800000007A", E::None, 7, 0x80000000, {}},
        LineCase{"start24", "S8041234565F", E::None, 8, 0x123456, {}},
        LineCase{"start16", "S9030000FC", E::None, 9, 0, {}},
        LineCase{"badChecksum", "S1077AF00A0A0D006E", E::BadChecksum},
        LineCase{"oddLength", "S1077AF00A0A0D006", E::OddLength},
        LineCase{"badHex", "S1077AF00A0G0D006D", E::BadHex},
        LineCase{"trailingBlank", "S9030000FC ", E::OddLength},
        LineCase{"trailingBlanks", "S9030000FC  ", E::BadHex},
        LineCase{"countTooHigh", "S1087AF00A0A0D006D", E::WrongCount},
        LineCase{"countTooLow", "S1067AF00A0A0D006D", E::WrongCount},
        LineCase{"onlyTheCount", "S100", E::TooShort}, LineCase{"noBytes", "S1", E::TooShort},
        LineCase{"noRoomForTheAddress", "S1020000", E::TooShort}, LineCase{"empty", "", E::Empty},
        LineCase{"notARecord", "ATI0", E::NotARecord},
        LineCase{"lowerCaseS", "s9030000FC", E::NotARecord}, LineCase{"noType", "S", E::BadType},
        LineCase{"typeFour", "S4030000FC", E::BadType},
        LineCase{"typeLetter", "SA030000FC", E::BadType},
        LineCase{"terminationWithData", "S904000001FA", E::DataNotAllowed},
        LineCase{"dataPastTheAddressWidth", "S105FFFF0102F9", E::AddressOverflow}),
    [](const auto& p) { return std::string(p.param.what); });

// srec_cat's output of random bytes, S1 and, shifted up, S2 and S3 records,
// passes record by record, and the upgrade's image is the file again.
class SRecordSrecCat : public testing::Test {
  protected:
    void SetUp() override {
        // A skip here leaves dir_ empty, and TearDown still runs.
        if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "srec_cat not installed";
        dir_ = std::filesystem::path(testing::TempDir()) / "srec_cat_test";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Empty after a skip, when there is no folder to remove.
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(SRecordSrecCat, EveryRecordIsTakenAndTheImageIsTheFile) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(4096);
    Bytes bin(4096);
    for (auto& b : bin)
        b = static_cast<std::uint8_t>(random());
    const auto binPath = dir_ / "x.bin";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // srec_cat reads the file.
    std::ofstream(binPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));

    // Each base needs a wider address than the last: 4096 bytes from 0 end at FFF, from 123400 at
    // 1243FF, from 12345600 at 123465FF, hence 16, 24 and 32 bits.
    struct Layout {
        const char* args;
        int dataType;
        std::uint32_t base;
    };
    for (const Layout& l : {Layout{"", 1, 0}, Layout{"-offset 0x123400", 2, 0x123400},
                            Layout{"-offset 0x12345600", 3, 0x12345600}}) {
        const auto srecPath = dir_ / "x.srec";
        const std::string cmd = "srec_cat " + binPath.string() + " -binary " + l.args +
                                " -execution-start-address=0 -o " + srecPath.string() +
                                " -motorola";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(srecPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_GT(lines.size(), 3u);

        // A new adapter for each layout, so counters and image start afresh; the upgrade is
        // entered and confirmed before the first record.
        Adapter adapter;
        adapter.receive("ATUPG\rY\r");
        int dataRecords = 0;
        for (const std::string& line : lines) {
            const SRecord r = parseSRecord(line);
            ASSERT_TRUE(r.ok()) << line << ": " << describe(r.error);
            if (r.isData()) {
                EXPECT_EQ(r.type, l.dataType) << line;
                ++dataRecords;
            }
            // getline took the line end off; the adapter gets a carriage return in its place.
            EXPECT_EQ(adapter.receive(line + "\r").find("Bad record"), std::string::npos) << line;
        }
        // Without this the type check above could pass by never running.
        EXPECT_GT(dataRecords, 0);
        // The header and the closing records count as good too, not just the data.
        EXPECT_EQ(adapter.goodRecords(), static_cast<int>(lines.size())) << l.args;
        EXPECT_EQ(adapter.badRecords(), 0);
        EXPECT_TRUE(adapter.upgraded()) << l.args;
        // The flat image equals the same bytes at all three bases, so it can't show a wrong
        // address; this does.
        EXPECT_EQ(adapter.image().begin()->first, l.base);
        EXPECT_TRUE(adapter.flatImage() == bin) << l.args;
    }
}

}  // namespace
}  // namespace isdnta::sim
