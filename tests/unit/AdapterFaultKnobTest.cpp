// The emulated adapter's knobs for hostile replies and a device that is gone
// in the middle of a dialogue: what goes out after each command's echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "sim/Adapter.h"

namespace isdnta::sim {
namespace {

using namespace std::string_literals;

const std::string kVersion = "ISDN TA V2.23 (emulated)";

Adapter adapter(const std::string& words) {
    AdapterOptions o;
    std::string why;
    EXPECT_TRUE(parseAdapterOptions(words, o, &why)) << why;
    return Adapter(o);
}

struct ShapeCase {
    const char* words;
    std::string cmd;
    std::string after;  // what follows the echo
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.words << " " << c.cmd;
}

class AdapterFaultKnobReplyShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(AdapterFaultKnobReplyShape, AfterTheEcho) {
    const ShapeCase& c = GetParam();
    Adapter a = adapter(c.words);
    EXPECT_EQ(a.receive(c.cmd + "\r"), c.cmd + "\r" + c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AdapterFaultKnobReplyShape,
    testing::Values(ShapeCase{"noise=00", "ATI3", "\r\n\0"s + kVersion + "\r\n\r\n\0OK\r\n"s},
                    ShapeCase{"noise=FF", "ATSTBY?", "\r\n\xFFSTBY=5\r\n\r\n\xFFOK\r\n"},
                    ShapeCase{"noise=ff", "ATX",
                              "\r\n\xFF"
                              "ERROR\r\n"},
                    ShapeCase{"nolineends", "ATI3", kVersion + "OK"},
                    ShapeCase{"nolineends,noise=00", "ATE1", "\0OK"s},
                    // Shorter than the reply itself: nothing to pad.
                    ShapeCase{"bigreply=10", "ATI0", "\r\n" + kVersion + "\r\n\r\nOK\r\n"},
                    ShapeCase{"bigreply=47000", "ATP?", "\r\nP= 6:Euro ISDN\r\n\r\nOK\r\n"},
                    // Bytes no knob word could carry: raw CSI, CSI in UTF-8, a comma.
                    ShapeCase{"versionhex=4953444e9bc29b2cFF1b", "ATI3",
                              "\r\nISDN\x9b\xc2\x9b,\xff\x1b\r\n\r\nOK\r\n"}));

// The line is bytes, two hex digits each, none that would end it.
TEST(AdapterFaultKnobVersionHex, RefusesWhatIsNoLineOfBytes) {
    for (const char* words :
         {"versionhex=", "versionhex=4", "versionhex=49g3", "versionhex=49 3", "versionhex=+4",
          "versionhex=4900", "versionhex=490d", "versionhex=0a49"}) {
        AdapterOptions o;
        std::string why;
        EXPECT_FALSE(parseAdapterOptions(words, o, &why)) << words;
        EXPECT_NE(why.find("versionhex must be pairs of hex digits"), std::string::npos) << why;
        EXPECT_EQ(o.versionLine, kVersion) << words;
    }
}

class AdapterFaultKnobBigReply : public testing::TestWithParam<std::size_t> {};

// Exactly N bytes, the identification line and OK last, lines of digits
// (or a few blanks where a line does not fit) before them.
TEST_P(AdapterFaultKnobBigReply, IsExactlyThatLongAndEndsWithTheLine) {
    const std::size_t n = GetParam();
    Adapter a = adapter("bigreply=" + std::to_string(n));
    a.receive("ATE0\r");
    const std::string reply = a.receive("ATI3\r");
    ASSERT_EQ(reply.size(), n);
    const std::string tail = "\r\n" + kVersion + "\r\n\r\nOK\r\n";
    ASSERT_TRUE(reply.ends_with(tail));
    const std::string pad = reply.substr(0, n - tail.size());
    EXPECT_TRUE(std::all_of(pad.begin(), pad.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '\r' || c == '\n' || c == ' ';
    }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdapterFaultKnobBigReply,
                         testing::Values(34 + 1, 34 + 4, 34 + 5, 47000, 1000000));

struct VanishOnCase {
    const char* words;
    std::vector<std::string> cmds;
    std::string lastEcho;  // all that the last command gets
};

class AdapterFaultKnobVanishOn : public testing::TestWithParam<VanishOnCase> {};

// Gone as the named command's line ends: its echo is out, its answer is not,
// and nothing more is taken.
TEST_P(AdapterFaultKnobVanishOn, EchoesTheCommandAndAnswersNothingMore) {
    const VanishOnCase& c = GetParam();
    Adapter a = adapter(c.words);
    for (std::size_t i = 0; i + 1 < c.cmds.size(); ++i) {
        EXPECT_NE(a.receive(c.cmds[i] + "\r").find("\r\n"), std::string::npos) << c.cmds[i];
        EXPECT_FALSE(a.vanished()) << c.cmds[i];
    }
    EXPECT_EQ(a.receive(c.cmds.back() + "\r"), c.lastEcho);
    EXPECT_TRUE(a.vanished());
    EXPECT_EQ(a.receive("AT\r"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AdapterFaultKnobVanishOn,
    testing::Values(VanishOnCase{"vanishon=ATI3", {"ATE1", "ATI0", "ATI3"}, "ATI3\r"},
                    VanishOnCase{"vanishon=atstby=", {"ATP?", "ATSTBY?", "atstby=9"}, "atstby=9\r"},
                    VanishOnCase{"vanishon=AT&W", {"ATP=6", "AT&W0&W1"}, "AT&W0&W1\r"}));

TEST(AdapterFaultKnobVanishOn, CommandsInOneWriteStopAtTheVanishingOne) {
    Adapter a = adapter("vanishon=ATI3");
    EXPECT_EQ(a.receive("ATE1\rATI3\rATI0\r"), "ATE1\r\r\nOK\r\nATI3\r");
    EXPECT_TRUE(a.vanished());
}

}  // namespace
}  // namespace isdnta::sim
