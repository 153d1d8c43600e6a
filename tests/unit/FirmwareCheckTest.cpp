// The firmware check before an upgrade: files as S-record tools write them
// pass, and each kind of damage is found at its line; and the check takes
// exactly the records the emulated adapter takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

#include "sim/Adapter.h"
#include "sim/SRecord.h"
#include "support/SRecords.h"
#include "upgrade/FirmwareCheck.h"
#include "upgrade/FirmwareFile.h"

namespace isdnta {
namespace {

using Kind = FirmwareFinding::Kind;
using Lines = std::vector<std::string>;

std::string join(const Lines& lines, const std::string& end = "\r\n") {
    std::string out;
    for (const auto& l : lines)
        out += l + end;
    return out;
}

// A header, data records of `type` ('1', '2' or '3') at rising addresses from
// `base`, and the termination record that goes with them.
Lines records(char type, std::uint32_t base, std::size_t bytes = 64, std::size_t perRecord = 16) {
    const int addressBytes = type - '0' + 1;
    const auto data = test::testImage(bytes);
    const std::uint8_t header[] = {'f', 'w'};
    Lines out{test::srecord('0', 0, 2, header, sizeof header)};
    for (std::size_t at = 0; at < bytes; at += perRecord)
        out.push_back(test::srecord(type, base + static_cast<std::uint32_t>(at), addressBytes,
                                    data.data() + at, std::min(perRecord, bytes - at)));
    out.push_back(test::srecord(static_cast<char>('9' + '1' - type), 0, addressBytes, nullptr, 0));
    return out;
}

Lines with(Lines lines, std::size_t index, const std::string& line) {
    lines.at(index) = line;
    return lines;
}

Lines inserted(Lines lines, std::size_t index, const std::string& line) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), line);
    return lines;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return 'S' + s.substr(1);
}

// A good record of exactly n characters (n even, 14 or more).
std::string recordOfLength(std::size_t n) {
    const auto data = test::testImage((n - 2) / 2 - 4);
    return test::srecord('1', 0x100, 2, data.data(), data.size());
}

const Lines kS19 = records('1', 0);
const Lines kS28 = records('2', 0x123400);
const Lines kS37 = records('3', 0x12345600);

struct CheckCase {
    const char* what;
    std::string file;
    std::optional<FirmwareFinding> finding;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.what;
}

class FirmwareCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(FirmwareCheck, FindsTheFirstFaultAtItsLine) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(checkFirmware(firmwareLines(c.file)), c.finding);
}

Lines lowered(const Lines& lines) {
    Lines out;
    for (const auto& l : lines)
        out.push_back(lower(l));
    return out;
}

// Bytes as a binary file holds them, then `zeros` NULs.
std::string binary(const std::vector<std::uint8_t>& bytes, std::size_t zeros = 0) {
    return std::string(bytes.begin(), bytes.end()) + std::string(zeros, '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareCheck,
    testing::Values(
        CheckCase{"s19", join(kS19), std::nullopt}, CheckCase{"s28", join(kS28), std::nullopt},
        CheckCase{"s37", join(kS37), std::nullopt},
        CheckCase{"crOnly", join(kS19, "\r"), std::nullopt},
        CheckCase{"noLineEndAtTheEnd", join(kS19).substr(0, join(kS19).size() - 2), std::nullopt},
        CheckCase{"lowerCaseHex", join(lowered(kS37)), std::nullopt},
        CheckCase{"emptyLines", "\r\n" + join(inserted(kS19, 2, "")) + "\r\n", std::nullopt},
        CheckCase{"countRecord", join(inserted(kS19, 5, "S5030004F8")), std::nullopt},
        CheckCase{"countRecordDisagrees", join(inserted(kS19, 5, "S5030003F9")),
                  FirmwareFinding{Kind::BadCount, 6}},
        // LF alone ends the lines of a file without any CR, as the transfer sends them.
        CheckCase{"lfOnly", join(kS19, "\n"), std::nullopt},
        CheckCase{"lfOnlyWrongChecksum", join(with(kS19, 3, "S1077AF00A0A0D006E"), "\n"),
                  FirmwareFinding{Kind::BadChecksum, 4}},
        CheckCase{"lfOnlyCutShort", join(Lines(kS19.begin(), kS19.end() - 2), "\n"),
                  FirmwareFinding{Kind::NoEnd, 4}},
        // One CR makes the LFs characters: one line, far longer than the adapter's.
        CheckCase{"lfWithOneCr", join(records('1', 0, 128), "\n") + "\r",
                  FirmwareFinding{Kind::TooLong, 1}},
        CheckCase{"wrongChecksum", join(with(kS19, 3, "S1077AF00A0A0D006E")),
                  FirmwareFinding{Kind::BadChecksum, 4}},
        CheckCase{"countTooHigh", join(with(kS19, 2, "S1087AF00A0A0D006D")),
                  FirmwareFinding{Kind::BadCount, 3}},
        CheckCase{"oddLength", join(with(kS19, 2, "S1077AF00A0A0D006")),
                  FirmwareFinding{Kind::BadCount, 3}},
        CheckCase{"noRoomForTheAddress", join(with(kS28, 1, "S2030000FC")),
                  FirmwareFinding{Kind::BadCount, 2}},
        CheckCase{"terminationWithData", join(with(kS19, 5, "S904000001FA")),
                  FirmwareFinding{Kind::BadCount, 6}},
        CheckCase{"dataPastTheAddressWidth", join(inserted(kS19, 1, "S105FFFF0102F9")),
                  FirmwareFinding{Kind::BadCount, 2}},
        CheckCase{"nonHex", join(with(kS19, 2, "S1077AF00A0G0D006D")),
                  FirmwareFinding{Kind::NotHex, 3}},
        CheckCase{"blankInside", join(with(kS19, 5, "S9030000FC ")),
                  FirmwareFinding{Kind::NotHex, 6}},
        CheckCase{"typeFour", join(inserted(kS19, 1, "S4030000FC")),
                  FirmwareFinding{Kind::NotRecord, 2}},
        CheckCase{"intelHex", ":10000000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n",
                  FirmwareFinding{Kind::NotRecord, 1}},
        CheckCase{"text", "Release notes\r\n\r\nversion 2.24\r\n",
                  FirmwareFinding{Kind::NotRecord, 1}},
        CheckCase{"cutShort", join(Lines(kS19.begin(), kS19.end() - 2)),
                  FirmwareFinding{Kind::NoEnd, 4}},
        CheckCase{"cutShortBeforeEmptyLines",
                  join(Lines(kS19.begin(), kS19.end() - 1)) + "\r\n\r\n",
                  FirmwareFinding{Kind::NoEnd, 5}},
        CheckCase{"empty", "", FirmwareFinding{Kind::NoEnd, 1}},
        CheckCase{"onlyEmptyLines", "\r\n\r\n", FirmwareFinding{Kind::NoEnd, 1}},
        CheckCase{"recordsAfterTheEnd", join(inserted(kS19, 3, "S9030000FC")),
                  FirmwareFinding{Kind::AfterEnd, 5}},
        CheckCase{"twoEnds", join(kS19) + "S9030000FC\r\n", FirmwareFinding{Kind::AfterEnd, 7}},
        // The adapter's line is 199 characters; a record has an even number
        // of hex digits, so 198 is the longest that can be good.
        CheckCase{"longestRecord", join(inserted(kS19, 1, recordOfLength(198))), std::nullopt},
        CheckCase{"199Characters", join(inserted(kS19, 1, recordOfLength(198) + "0")),
                  FirmwareFinding{Kind::BadCount, 2}},
        CheckCase{"200Characters", join(inserted(kS19, 1, recordOfLength(200))),
                  FirmwareFinding{Kind::TooLong, 2}},
        // Binary files: no records, though the first "line" may run far past 199.
        CheckCase{"binaryImage", binary(test::testImage(65536)),
                  FirmwareFinding{Kind::NotRecord, 1}},
        CheckCase{"binaryWithoutLineEnds", binary({0x7f, 'E', 'L', 'F', 2, 1, 1}, 4096),
                  FirmwareFinding{Kind::NotRecord, 1}},
        CheckCase{"longLineOfNoRecord", std::string(300, 'x') + "\r\n" + join(kS19),
                  FirmwareFinding{Kind::NotRecord, 1}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(FirmwareCheckCases, RecordLengthsAreWhatTheNamesSay) {
    EXPECT_EQ(recordOfLength(198).size(), 198u);
    EXPECT_EQ(recordOfLength(200).size(), 200u);
    EXPECT_GT(join(records('1', 0, 128), "\n").size(), kAdapterLineLength);
}

// Lines made from good records of every type, most of them damaged in one
// place or another: the adapter takes a line, followed by a termination
// record, exactly when the check passes it, and a refused line is found at
// line 1. Two differences are known. The check holds lines to the real
// adapter's 199 characters, while the emulated one takes any record up to
// 514 (the fault matrix sends such a file); those lines are only checked to
// be too long. Line feeds are left out: the adapter drops them from a line,
// the check refuses them (a file cut at LF only, which the adapter could
// never take whole anyway).
TEST(FirmwareCheckCases, TakesExactlyWhatTheAdapterTakes) {
    std::mt19937 random(199);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string stray = "0123456789ABCDEFabcdefGgSs :x\t";
    int taken = 0, refused = 0;
    for (int i = 0; i < 30000; ++i) {
        const int type = static_cast<int>(below(10));
        const int addressBytes = type == 4 ? 2 : std::array{2, 2, 3, 4, 0, 2, 3, 4, 3, 2}[type];
        std::size_t dataBytes = below(3) == 0 ? 0 : below(110);
        if (type >= 5 && below(4) != 0)
            dataBytes = 0;
        std::uint32_t address = static_cast<std::uint32_t>(random());
        if (addressBytes < 4)
            address &= (1u << (8 * addressBytes)) - 1;
        if (type >= 5 && type <= 6 && below(2) == 0)
            address = 0;  // the count of data records before it: none
        if (below(4) == 0)
            address =
                static_cast<std::uint32_t>((std::uint64_t{1} << (8 * addressBytes)) - 1 - below(8));
        const auto data = test::testImage(dataBytes + 1);
        std::string line = test::srecord(static_cast<char>('0' + type), address, addressBytes,
                                         data.data() + 1, dataBytes);
        switch (below(8)) {
            case 0:
                line[below(line.size())] = stray[below(stray.size())];
                break;
            case 1:
                line.erase(below(line.size()), 1);
                break;
            case 2:
                line.insert(below(line.size() + 1), 1, stray[below(stray.size())]);
                break;
            case 3: {  // the count byte one off
                const int count = std::stoi(line.substr(2, 2), nullptr, 16);
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", (count + (below(2) ? 1 : 255)) % 256);
                line.replace(2, 2, hex);
                break;
            }
            case 4:
                line = lower(line);
                break;
            default:
                break;
        }
        if (line.empty())
            continue;
        if (line.size() > kAdapterLineLength) {
            const bool recordStart =
                line[0] == 'S' && line[1] >= '0' && line[1] <= '9' && line[1] != '4';
            EXPECT_EQ(checkFirmware({line, "S9030000FC"}),
                      (FirmwareFinding{recordStart ? Kind::TooLong : Kind::NotRecord, 1}));
            continue;
        }

        sim::AdapterOptions o;
        o.upgradeStart = sim::AdapterOptions::UpgradeStart::Dollar;
        sim::Adapter adapter(o);
        adapter.receive("ATUPG\r");
        const std::string said = adapter.receive(line + "\r");
        Lines file{line};
        if (!sim::looksLikeTermination(line)) {
            adapter.receive("S9030000FC\r");
            file.push_back("S9030000FC");
        }
        const bool adapterTakes = adapter.upgraded();
        const auto finding = checkFirmware(file);
        ASSERT_EQ(adapterTakes, !finding.has_value()) << line << "\n" << said;
        if (finding) {
            EXPECT_EQ(finding->line, 1) << line;
            EXPECT_TRUE(said.starts_with("\r\nBad record 1: ")) << line;
        }
        (adapterTakes ? taken : refused)++;
    }
    // Both sides of the line were met often.
    EXPECT_GT(taken, 5000);
    EXPECT_GT(refused, 5000);
}

}  // namespace
}  // namespace isdnta
