// S-record lines: what is taken, what is refused and why.
#include <gtest/gtest.h>

#include "sim/SRecord.h"

namespace isdnta::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using E = SRecordError;

struct LineCase {
    const char* what;
    const char* line;
    E error;
    int type = -1;
    std::uint32_t address = 0;
    Bytes data = {};
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.what;
}

class SRecordLine : public testing::TestWithParam<LineCase> {};

TEST_P(SRecordLine, Parses) {
    const LineCase& c = GetParam();
    const SRecord r = parseSRecord(c.line);
    EXPECT_EQ(describe(r.error), std::string(describe(c.error))) << c.line;
    if (c.error != E::None)
        return;
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.data, c.data);
}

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

}  // namespace
}  // namespace isdnta::sim
