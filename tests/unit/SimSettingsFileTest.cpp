/*
 * Pins down the text form of AdapterSettings in both directions: what is written parses back to an
 * equal value, and the default text is fixed to the byte. Parsing lays the keys it finds over the
 * settings passed in, and a refused text leaves them alone. Both rules are checked by starting
 * from changed(), whose values differ from the defaults, so a stray reset shows.
 */
#include <gtest/gtest.h>

#include "sim/SettingsFile.h"

namespace isdnta::sim {
namespace {

AdapterSettings changed() {
    AdapterSettings s;
    // 27 here and 255 for standby are the highest values taken: 28 and 256 are refused below.
    s.switchType = 27;
    s.spid = {"0123456789", ""};
    s.incoming = {{{"111", "22"}, {"", ""}}};
    s.outgoing = {{{"33333333333333333333", "4"}, {"5", ""}}};
    s.standby = 255;
    s.uLaw = true;
    s.audio31k = true;
    return s;
}

TEST(SimSettingsFile, RoundTrips) {
    for (const AdapterSettings& s : {AdapterSettings{}, changed()}) {
        AdapterSettings back;
        std::string why;
        ASSERT_TRUE(parseSettingsFile(formatSettingsFile(s), back, &why)) << why;
        EXPECT_EQ(back, s) << formatSettingsFile(s);
    }
}

TEST(SimSettingsFile, WritesOneKeyALine) {
    EXPECT_EQ(formatSettingsFile({}),
              "switchtype=6\nspid0=\nspid1=\nzi0=1234567*\nzi1=7654321*\nzo0=1234567*\n"
              "zo1=7654321*\nstandby=5\ncodec=alaw\ncalltype=speech\n");
}

TEST(SimSettingsFile, KeysLeftOutKeepTheirValues) {
    AdapterSettings s = changed();
    // The empty first line and the CR before a line end must both be skipped over, and a null
    // error pointer is allowed.
    ASSERT_TRUE(parseSettingsFile("\nswitchtype=3\r\nzi1=9\n", s, nullptr));
    AdapterSettings want = changed();
    want.switchType = 3;
    want.incoming[1] = {"9", ""};
    EXPECT_EQ(s, want);
}

TEST(SimSettingsFile, BadLinesNameTheLineAndKeyAndChangeNothing) {
    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad kBad[] = {
        {"switchtype=28\n", "line 1: switchtype: "},
        {"switchtype=-1\n", "line 1: switchtype: "},
        {"switchtype=\n", "line 1: switchtype: "},
        {"switchtype=6\nstandby=256\n", "line 2: standby: "},
        {"standby=5s\n", "line 1: standby: "},
        {"spid0=12a\n", "line 1: spid0: "},
        {"spid1=123456789012345678901\n", "line 1: spid1: "},
        {"zo1=12*3*4\n", "line 1: zo1: "},
        {"zi0=1234567*x\n", "line 1: zi0: "},
        {"codec=mulaw\n", "line 1: codec: "},
        {"calltype=data\n", "line 1: calltype: "},
        {"\n\ncolour=red\n", "line 3: colour: unknown key"},
        {"zi2=1\n", "line 1: zi2: unknown key"},
        {"Switchtype=6\n", "line 1: Switchtype: unknown key"},
        {"switchtype 6\n", "line 1: switchtype 6: not key=value"},
    };
    for (const auto& b : kBad) {
        AdapterSettings s = changed();
        std::string why;
        EXPECT_FALSE(parseSettingsFile(b.text, s, &why)) << b.text;
        EXPECT_TRUE(why.starts_with(b.error)) << b.text << " gave: " << why;
        // All or nothing: in "switchtype=6, standby=256" the first line is good, yet switchType
        // must still be 27, not 6.
        EXPECT_EQ(s, changed()) << b.text;
    }
}

}  // namespace
}  // namespace isdnta::sim
