// The settings read-back's reply lines, from raw lines.
#include <gtest/gtest.h>

#include "settings/Replies.h"

namespace isdnta {
namespace {

// One blank after the equals sign is dropped and no more, so "P=  6:two blanks" keeps " 6". The
// text ends at the colon, or at the blank in "P= 12 Japan". It is not checked for being a number:
// "x" comes back as it stands.
TEST(SettingsReply, SwitchTypeNumberText) {
    const std::vector<std::pair<const char*, const char*>> cases = {{"P= 6:Euro ISDN", "6"},
                                                                    {"P=6:Euro ISDN", "6"},
                                                                    {"P= 12 Japan", "12"},
                                                                    {"P=12:Japan", "12"},
                                                                    {"P= 27", "27"},
                                                                    {"P=5", "5"},
                                                                    {"P=", ""},
                                                                    {"P= x:Other", "x"},
                                                                    {"P=123456", "123456"},
                                                                    {"P=  6:two blanks", " 6"},
                                                                    {"P= 6", "6"},
                                                                    {"P=ab:cd=1", "ab"}};
    for (const auto& [line, text] : cases)
        EXPECT_EQ(switchTypeText(line), text) << line;
}

// The number runs from the first equals sign to the first comma, and the subaddress is what
// follows the second equals sign. "ZI0=12,34,SUB=5=6" therefore gives "12" and "5=6", and the 34
// is dropped. Whatever is missing stays empty.
TEST(SettingsReply, MsnAndSubAddress) {
    const std::vector<std::pair<const char*, MsnSubAddress>> cases = {
        {"ZI0=123,SUB=45", {"123", "45"}},
        {"ZI0=,SUB=45", {"", "45"}},
        {"ZI0=1234567", {"1234567", ""}},
        {"ZI0=1234567,SUB=", {"1234567", ""}},
        {"ZI0=12,34,SUB=5=6", {"12", "5=6"}},
        {"no equals", {"", ""}},
        {"", {"", ""}}};
    for (const auto& [line, want] : cases) {
        const MsnSubAddress got = msnAndSubAddress(line);
        EXPECT_EQ(got.msn, want.msn) << line;
        EXPECT_EQ(got.subAddress, want.subAddress) << line;
    }
}

// An empty value and a missing equals sign must stay distinguishable: "SPID0=" gives an empty
// text, "SPID0" gives no value. Later equals signs belong to the value.
TEST(SettingsReply, ValueAfterTheFirstEquals) {
    EXPECT_EQ(valueAfterEquals("SPID0=0123=4"), "0123=4");
    EXPECT_EQ(valueAfterEquals("SPID0="), "");
    EXPECT_EQ(valueAfterEquals("SPID0"), std::nullopt);
}

}  // namespace
}  // namespace isdnta
