// The settings profile file: what is written reads back, and what is refused is named.
#include <gtest/gtest.h>

#include "form/Form.h"
#include "settings/Profile.h"

namespace isdnta::shell {
namespace {

// The most digits a SPID may have, and the most an MSN and its sub-address may have together. The
// expected messages below spell it out as 71, so they must change along with the constant.
constexpr std::size_t kRoom = FormState::kValueRoom;

// Digits counting up from 0 and wrapping after 9: digits(12) is "012345678901". Only the length
// can make such a value bad, and the leading zero shows that numbers are kept as text.
std::string digits(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>('0' + i % 10);
    return s;
}

std::string settings(const std::string& lines) {
    return "[settings]\n" + lines;
}

std::string problemsOf(const ParsedProfile& r) {
    std::string out;
    for (const auto& p : r.problems)
        out += std::to_string(p.line) + ": " + p.text + "\n";
    return out;
}

// A profile with every field set. An empty string is a value of its own, written as a key with
// nothing after the "=", while an unset field gets no key line at all. Tests that need a gap reset
// a field of this one.
SettingsProfile example() {
    SettingsProfile p;
    p.switchType = 6;
    p.spid1 = "";
    p.spid2 = "";
    p.dialStandby = 5;
    p.codec = 0;
    p.callType = 0;
    p.msn = {"1234", "", "", ""};
    p.sad = {"45", "", "", ""};
    return p;
}

// Pins the whole text, since other tests search it for pieces. The second argument becomes comment
// lines under the title. The MSNs and sub-addresses are held as two arrays but written in pairs,
// each number before its own sub-address.
TEST(ProfileWrite, WritesEveryKeyInFileOrder) {
    EXPECT_EQ(writeProfile(example(), {"read from COM1 (/dev/ttyUSB0), ISDN TA 2.23"}, {}),
              "# isdnta settings profile\n"
              "# read from COM1 (/dev/ttyUSB0), ISDN TA 2.23\n"
              "[settings]\n"
              "switch_type = 6 Euro ISDN\n"
              "spid1 =\n"
              "spid2 =\n"
              "dial_standby = 5\n"
              "codec = A-Law\n"
              "call_type = Speech\n"
              "# POTS1's and POTS2's own numbers: msn1/sad1, msn2/sad2\n"
              "msn1 = 1234\n"
              "sad1 = 45\n"
              "msn2 =\n"
              "sad2 =\n"
              "# calling-party numbers: msn3/sad3 for POTS1, msn4/sad4 for POTS2\n"
              "msn3 =\n"
              "sad3 =\n"
              "msn4 =\n"
              "sad4 =\n");
}

TEST(ProfileWrite, EveryProfileReadsBack) {
    // Every value at its limit: the last digit count a standby may have, nine, and a first pair
    // that fills the shared room exactly, 40 and 31 digits. The later pairs mix unset and empty,
    // which must come back as different things.
    SettingsProfile far;
    far.switchType = 17;
    far.spid1 = digits(kRoom);
    far.dialStandby = 999999999;
    far.codec = 1;
    far.callType = 1;
    far.msn = {digits(40), "0", std::nullopt, "99"};
    far.sad = {digits(kRoom - 40), std::nullopt, "", "1"};
    // A single key with an empty value is already a setting, so this file reads without the "no
    // setting" problem.
    SettingsProfile one;
    one.sad[3] = "";
    for (const SettingsProfile& p : {example(), far, one}) {
        const std::string text = writeProfile(p, {}, {});
        const ParsedProfile back = parseProfile(text);
        EXPECT_EQ(back.profile, p) << text;
        EXPECT_EQ(problemsOf(back), "") << text;
    }
    // The name is written just as the list of types spells it. The reader compares with that same
    // spelling and refuses "17 South Africa".
    EXPECT_NE(writeProfile(far, {}, {}).find("switch_type = 17 Sounth Africa\n"),
              std::string::npos);
}

// The values as an object (the shell's JSON) are the file's lines, no more:
// what the file leaves out, absent or refused, is not there either.
TEST(ProfileWrite, ValuesAreTheLinesTheFileHas) {
    // Rebuilds key and value pairs from the written text, as a check that does not go through
    // parseProfile. The 11 is the length of the header with its line end.
    auto linesOf = [](const std::string& text) {
        std::vector<std::pair<std::string, std::string>> out;
        std::size_t at = text.find("[settings]\n") + 11;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = text.substr(at, end - at);
            // Notes about values left out are comments too, so they drop out here just as those
            // values are missing from profileValues.
            if (line.starts_with("#"))
                continue;
            // The first " =" ends the key. What follows is empty for "spid1 =" and " A-Law" for
            // "codec = A-Law", so one space is cut from a value that is not empty.
            const std::size_t eq = line.find(" =");
            const std::string value = line.substr(eq + 2);
            out.emplace_back(line.substr(0, eq), value.empty() ? value : value.substr(1));
        }
        return out;
    };
    SettingsProfile partial = example();
    partial.spid2.reset();
    partial.codec = 2;       // refused
    partial.msn[3] = "1\r";  // refused
    for (const SettingsProfile& p : {example(), partial, SettingsProfile{}}) {
        const std::string text = writeProfile(p, {}, {});
        EXPECT_EQ(profileValues(p), linesOf(text)) << text;
    }
    // Fourteen keys less three: spid2 is unset, codec and msn4 are refused. The sub-address sad4
    // stays, for a bad character in its MSN does not take it along.
    EXPECT_EQ(profileValues(partial).size(), 11u);
    EXPECT_EQ(profileValues(example()).front(),
              (std::pair<std::string, std::string>{"switch_type", "6 Euro ISDN"}));
}

// Notes are given out of order on purpose: each goes where its key would stand, and one whose name
// is no key, like "port", goes to the end. CR and LF each become a space, hence the two spaces in
// the expected text. Otherwise the "spid2 = 5" or "[other]" inside a note would begin a line of
// its own and be read as a setting or a section.
TEST(ProfileWrite, NotesStandWhereTheKeyWouldAndStayComments) {
    SettingsProfile p = example();
    p.spid2.reset();
    p.msn[2].reset();
    // A sub-address is written and read back even when its MSN is unset.
    p.sad[2] = "7";
    const std::string text =
        writeProfile(p, {"COM1\r\n[other]\nmsn1 = 9"},
                     {{"msn3", "no reply"}, {"spid2", "not read\r\nspid2 = 5"}, {"port", "COM1"}});
    EXPECT_NE(text.find("spid1 =\n# spid2: not read  spid2 = 5\ndial_standby = 5\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# msn3: no reply\nsad3 = 7\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("sad4 =\n# port: COM1\n")) << text;
    const ParsedProfile back = parseProfile(text);
    EXPECT_EQ(back.profile, p) << text;
    EXPECT_EQ(problemsOf(back), "") << text;
}

// One value the writer must leave out. The first function puts it into a good profile, the second
// unsets what should then be missing, and the key is the one the note must name. The lambdas
// capture nothing, so they convert to plain function pointers.
struct Refused {
    const char* key;
    void (*spoil)(SettingsProfile&);
    void (*drop)(SettingsProfile&);
};

TEST(ProfileWrite, LeavesOutWhatTheReaderWouldRefuseWithANote) {
    const Refused cases[] = {
        {"spid1", [](auto& p) { p.spid1 = "12a"; }, [](auto& p) { p.spid1.reset(); }},
        {"spid2", [](auto& p) { p.spid2 = "1\r\nATZ"; }, [](auto& p) { p.spid2.reset(); }},
        {"spid2", [](auto& p) { p.spid2 = digits(kRoom + 1); }, [](auto& p) { p.spid2.reset(); }},
        {"switch_type", [](auto& p) { p.switchType = 28; }, [](auto& p) { p.switchType.reset(); }},
        {"codec", [](auto& p) { p.codec = 2; }, [](auto& p) { p.codec.reset(); }},
        {"call_type", [](auto& p) { p.callType = -1; }, [](auto& p) { p.callType.reset(); }},
        {"dial_standby", [](auto& p) { p.dialStandby = -3; },
         [](auto& p) { p.dialStandby.reset(); }},
        {"sad1",
         [](auto& p) {
             // 40 and 32 digits make 72, one over the room, though each fits alone.
             p.msn[0] = digits(40);
             p.sad[0] = digits(kRoom - 39);
         },
         [](auto& p) {
             // The pair is dropped whole: keeping one half would save a number that was never set
             // that way.
             p.msn[0].reset();
             p.sad[0].reset();
         }},
    };
    for (const Refused& c : cases) {
        SettingsProfile bad = example();
        c.spoil(bad);
        // Starts again from the good profile, so the comparison also shows that a refused value
        // takes no other field with it.
        SettingsProfile kept = example();
        c.drop(kept);
        const std::string text = writeProfile(bad, {}, {});
        const ParsedProfile back = parseProfile(text);
        EXPECT_EQ(back.profile, kept) << text;
        EXPECT_EQ(problemsOf(back), "") << text;
        // Matches only the start of the note, up to "left out, ", and leaves the wording of the
        // reason free.
        EXPECT_NE(text.find(std::string("# ") + c.key + ": left out, "), std::string::npos) << text;
    }
}

TEST(ProfileRead, LineRules) {
    // One text holds all that is tolerated: a byte order mark, both comment signs, CRLF and LF
    // mixed, blanks around section, key and value, keys in any case, and a last line without an
    // end. "sad1 =" sets an empty value, while the commented msn2 must stay unset.
    const ParsedProfile r = parseProfile(
        "\xEF\xBB\xBF# made by hand\r\n; and kept\r\n\r\n  [ Settings ]  \r\n"
        "  MSN1\t=  12 \r\nCodec=ULAW\r\nsad1 =\r\n# msn2 = 5\n\tcall_type = 3.1K Audio");
    SettingsProfile want;
    want.msn[0] = "12";
    want.sad[0] = "";
    want.codec = 1;
    want.callType = 1;
    EXPECT_EQ(r.profile, want);
    EXPECT_EQ(problemsOf(r), "");
}

// The pointer to member says which field the line should fill, so one table serves all three
// lists.
struct ListValue {
    const char* line;
    std::optional<int> SettingsProfile::*field;
    std::optional<int> want;  // nullopt: refused
};

// A name matches in any case, but its spacing counts: "Euro  ISDN" with two spaces is refused.
// When number and name are both given they must agree, so "6 Germany" fails, Germany being 9. The
// codec goes by name only: "1" is refused although u-Law is stored as 1.
TEST(ProfileRead, ListValuesByNumberNameOrBoth) {
    const auto st = &SettingsProfile::switchType;
    const auto co = &SettingsProfile::codec;
    const auto ca = &SettingsProfile::callType;
    const ListValue cases[] = {
        {"switch_type = 6", st, 6},
        {"switch_type = 06", st, 6},
        {"switch_type = euro isdn", st, 6},
        {"switch_type = EURO ISDN", st, 6},
        {"switch_type = usa(n1-1)", st, 25},
        {"switch_type = 6 Euro ISDN", st, 6},
        {"switch_type = 6 euro isdn", st, 6},
        {"switch_type = 0 Australia", st, 0},
        {"switch_type = 27 USA(NTI/DMS)", st, 27},
        {"switch_type = 28", st, std::nullopt},
        {"switch_type = -1", st, std::nullopt},
        {"switch_type = 6 Germany", st, std::nullopt},
        {"switch_type = 17 South Africa", st, std::nullopt},
        {"switch_type = Euro  ISDN", st, std::nullopt},
        {"switch_type = 6Euro ISDN", st, std::nullopt},
        {"switch_type = 1234567890", st, std::nullopt},
        {"switch_type =", st, std::nullopt},
        {"codec = A-Law", co, 0},
        {"codec = u-law", co, 1},
        {"codec = alaw", co, 0},
        {"codec = ULAW", co, 1},
        {"codec = mu-law", co, std::nullopt},
        {"codec = 1", co, std::nullopt},
        {"call_type = Speech", ca, 0},
        {"call_type = SPEECH", ca, 0},
        {"call_type = 3.1k audio", ca, 1},
        {"call_type = Audio31K", ca, 1},
        {"call_type = 3.1K", ca, 1},
        {"call_type = 3.1", ca, std::nullopt},
        {"call_type = data", ca, std::nullopt},
    };
    for (const ListValue& c : cases) {
        // The msn1 line is good in every case, so a problem can only come from the line under
        // test.
        const ParsedProfile r = parseProfile(settings(std::string(c.line) + "\nmsn1 = 1\n"));
        EXPECT_EQ(r.profile.*c.field, c.want) << c.line;
        // Holds both ways: a refused value must be reported, and an accepted one must not be.
        EXPECT_EQ(r.problems.empty(), c.want.has_value()) << c.line << "\n" << problemsOf(r);
    }
}

// 40 digits and 31 fill the shared room of 71 exactly, while spid1 has a room of that size to
// itself.
TEST(ProfileRead, AnMsnAndItsSubAddressShareTheRoom) {
    const std::string msn = digits(40);
    const std::string full = settings("msn1 = " + msn + "\nsad1 = " + digits(kRoom - 40) +
                                      "\nspid1 = " + digits(kRoom) + "\n");
    const ParsedProfile r = parseProfile(full);
    EXPECT_EQ(r.profile.msn[0], msn);
    EXPECT_EQ(r.profile.sad[0], digits(kRoom - 40));
    EXPECT_EQ(r.profile.spid1, digits(kRoom));
    EXPECT_EQ(problemsOf(r), "");

    const ParsedProfile over =
        parseProfile(settings("sad1 = " + digits(kRoom - 39) + "\nmsn1 = " + msn + "\n"));
    EXPECT_EQ(over.profile, SettingsProfile{});
    // Must stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(over.problems.empty());
    EXPECT_EQ(over.problems.front(),
              (ProfileProblem{3, "msn1 and sad1: more than 71 digits together"}));
}

struct BadLine {
    const char* what;
    std::string text;
    int line;
    const char* word;
};

// One CR belongs to the line end, so in "12\r\r\n" the second is left in the value and refused as
// a control. The overlong bytes E0 80 B1 would come out as the digit 1 from a lax decoder, so the
// encoding has to be checked as well as the digits.
TEST(ProfileRead, ProblemsNameTheLineAndTheKey) {
    const BadLine cases[] = {
        {"unknown key", settings("msn5 = 1\n"), 2, "unknown key \"msn5\""},
        {"key twice", settings("msn1 = 1\nsad1 = 2\nMSN1 = 1\n"), 4, "msn1 given twice"},
        {"switch type out of range", settings("switch_type = 28\n"), 2, "0..27"},
        {"switch type unknown", settings("switch_type = Atlantis\n"), 2, "switch_type:"},
        {"number and name disagree", settings("switch_type = 6 Germany\n"), 2, "\"Euro ISDN\""},
        {"non-digit MSN", settings("msn2 = 12-34\n"), 2, "msn2: not digits"},
        {"CR inside a value", settings("msn1 = 1\nsad1 = 12\r34\r\n"), 3, "sad1: a control"},
        {"CR ending a value", settings("msn1 = 1\nspid1 = 12\r\r\n"), 3, "spid1: a control"},
        {"DEL inside a value", settings("spid1 = 1\x7f\n"), 2, "control"},
        {"tab inside a value", settings("spid1 = 1\t2\n"), 2, "control"},
        {"value not UTF-8", settings("msn1 = \xff\n"), 2, "UTF-8"},
        {"overlong UTF-8", settings("msn1 = \xE0\x80\xB1\n"), 2, "UTF-8"},
        {"UTF-8 surrogate", settings("msn1 = \xED\xA0\x80\n"), 2, "UTF-8"},
        {"MSN and SAD one over the room",
         settings("msn1 = " + digits(40) + "\nsad1 = " + digits(kRoom - 39) + "\n"), 3,
         "msn1 and sad1"},
        {"SPID one over the room", settings("spid2 = " + digits(kRoom + 1) + "\n"), 2,
         "spid2: more than 71"},
        {"standby not a number", settings("dial_standby = 5s\n"), 2, "dial_standby:"},
        {"standby signed", settings("dial_standby = -5\n"), 2, "dial_standby:"},
        {"standby ten digits", settings("dial_standby = 1234567890\n"), 2, "dial_standby:"},
        {"bad codec", settings("codec = mu-law\n"), 2, "codec: not A-Law or u-Law"},
        {"neither key nor comment", settings("msn1 12\n"), 2, "key = value"},
        {"no key before =", settings("= 12\n"), 2, "key = value"},
        {"section missing", "msn1 = 1\n", 1, "msn1 before [settings]"},
        {"empty file", "", 0, "no [settings]"},
        {"misspelt section", "[setings]\nmsn1 = 1\n", 1, "[setings]"},
        {"other section", settings("msn1 = 1\n[pots]\nmsn2 = 2\n"), 3, "[pots]"},
        {"no key", settings("# msn1 = 1\n"), 0, "no setting"},
    };
    for (const BadLine& c : cases) {
        const ParsedProfile r = parseProfile(c.text);
        bool found = false;
        // Any of the problems may be the one looked for, and further ones are allowed. The test of
        // single complaints below compares the full list instead.
        for (const ProfileProblem& p : r.problems)
            found = found || (p.line == c.line && p.text.find(c.word) != std::string::npos);
        EXPECT_TRUE(found) << c.what << ": want line " << c.line << " \"" << c.word << "\", got\n"
                           << problemsOf(r);
        EXPECT_EQ(r.profile.msn[1], std::nullopt) << c.what;  // msn2 is only ever given badly
    }
}

// A fault is told once, where it is: a value refused is not also a file
// with no setting, keys out of place are not each a problem, and a name a
// letter or two off is told the one it is near.
TEST(ProfileRead, OneComplaintAFault) {
    // The whole list as the message prints it, numbers and spelling included, so a change to any
    // type's name shows up here.
    const std::string types =
        " The switch types: 0 Australia, 1 Belgium, 2 China, 3 Colombia, 4 Denmark, 5 Dutch, "
        "6 Euro ISDN, 7 Finland, 8 France, 9 Germany, 10 Israel, 11 Italy, 12 Japan, 13 Korea, "
        "14 Korea-CountrySide, 15 Singapore, 16 Slovenia, 17 Sounth Africa, 18 Spain, 19 Sweden, "
        "20 Swiss, 21 Taiwan, 22 U.K., 23 USA(AT&T Multi-P), 24 USA(AT&T P-T-P), 25 USA(N1-1), "
        "26 USA(N1-2), 27 USA(NTI/DMS)";
    // Texts are compared whole, so a second complaint about the same fault fails the case. With
    // msn1 and msn2 both ahead of the section only the first is told, and "[setings]" is not also
    // reported as a missing section. "Euro-ISDN" and "usa n1-1" are near enough to a name for a
    // suggestion, "Atlantis" is not. In "555O101" the fourth character is a letter.
    const std::pair<std::string, std::string> cases[] = {
        {settings("msn1 = 555O101\n"), "2: msn1: not digits or empty\n"},
        {settings("codec = x\n"), "2: codec: not A-Law or u-Law\n"},
        {"msn1 = 1\nmsn2 = 2\n[settings]\nmsn3 = 3\n",
         "1: msn1 before [settings]; the keys go under it\n"},
        {"msn1 = 1\n", "1: msn1 before [settings]; the keys go under it\n"},
        {"[setings]\nmsn1 = 1\nmsn2 = 2\n",
         "1: unknown section [setings], its keys not read: did you mean [settings]?\n"},
        {settings("msn1 = 1\n[pots]\nmsn2 = 2\n"),
         "3: unknown section [pots], its keys not read: the keys go in [settings]\n"},
        {settings("# msn1 = 1\n"), "0: no setting to use under [settings]\n"},
        {"", "0: no [settings] section\n"},
        {settings("switch_type = Euro-ISDN\n"),
         "2: switch_type: \"Euro-ISDN\" is no switch type; did you mean \"6 Euro ISDN\"?" + types +
             "\n"},
        {settings("switch_type = usa n1-1\n"),
         "2: switch_type: \"usa n1-1\" is no switch type; did you mean \"25 USA(N1-1)\"?" + types +
             "\n"},
        {settings("switch_type = Atlantis\n"),
         "2: switch_type: \"Atlantis\" is no switch type." + types + "\n"},
        {settings("switch_type =\n"), "2: switch_type: no switch type given." + types + "\n"},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(problemsOf(parseProfile(text)), want) << text;
}

TEST(ProfileRead, ProblemsAreBoundedForAnyInput) {
    // Ten thousand lines that are neither key nor comment, under no section.
    std::string junk;
    for (int i = 0; i < 10000; ++i)
        junk += "x\n";
    const ParsedProfile r = parseProfile(junk);
    ASSERT_LE(r.problems.size(), 51u);
    EXPECT_EQ(r.problems.back().line, 0);
    EXPECT_NE(r.problems.back().text.find("not listed"), std::string::npos);
}

}  // namespace
}  // namespace isdnta::shell
