// What the window remembers: which of it wins at the next start, its file's
// text both ways, and a garbled or odd file taking nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/LastChoices.h"
#include "platform/StateFolder.h"
#include "support/ScratchDir.h"

namespace isdnta {
namespace {

constexpr int kDutch = 5;

TEST(LastChoices, WhatWinsAtStart) {
    LastChoices all;
    all.language = kDutch;
    all.port = 3;
    all.file = "/fw/new.abs";
    const auto present = [](const std::string&) { return true; };
    const auto gone = [](const std::string&) { return false; };
    const struct Case {
        const char* what;
        LastChoices last;
        StartGiven given;
        bool fileThere;
        StartChoices want;
    } cases[] = {
        {"nothing remembered: the defaults", {}, {}, true, {}},
        // The locale is only a default: memory wins over it.
        {"memory over the locale, the scan picks the port",
         all,
         {},
         true,
         {kDutch, std::nullopt, "/fw/new.abs"}},
        {"CHINESE over memory",
         all,
         {.chinese = true},
         true,
         {std::nullopt, std::nullopt, "/fw/new.abs"}},
        {"FILE= over memory", all, {.file = true}, true, {kDutch, std::nullopt, std::nullopt}},
        {"AUTOOFF: no scan, the port preselected",
         all,
         {.scan = false},
         true,
         {kDutch, 3, "/fw/new.abs"}},
        {"a file that is gone is not put back",
         all,
         {},
         false,
         {kDutch, std::nullopt, std::nullopt}},
        {"everything given", all, {true, true, true}, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startChoices(c.last, c.given, c.fileThere ? present : gone), c.want) << c.what;
}

TEST(LastChoices, TextRoundTrip) {
    LastChoices full;
    full.language = 3;
    full.port = 8;
    full.file = "/home/tech/fw a=b/ISDN 2.24.abs";
    LastChoices languageOnly;
    languageOnly.language = 0;
    for (const LastChoices& c : {full, languageOnly, LastChoices{}}) {
        const std::string text = formatLastChoices(c);
        const ParsedLastChoices back = parseLastChoices(text);
        ASSERT_TRUE(back.choices) << text << back.why;
        EXPECT_EQ(*back.choices, c) << text;
    }
    // A name the file could not hold is left out, not written to garble it.
    LastChoices newline = full;
    newline.file = "/fw\nport=COM1";
    EXPECT_EQ(parseLastChoices(formatLastChoices(newline)).choices->file, std::nullopt);
    EXPECT_EQ(parseLastChoices(formatLastChoices(newline)).choices->port, 8);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(languageIndex(languageWord(i)), i);
}

TEST(LastChoices, AGarbledFileGivesNothing) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"language=dutch\nport COM3\n", "line 2: no \"=\""},
        {"language=klingon\n", "line 1: no such language"},
        {"language=Dutch\n", "line 1: no such language"},
        {"port=COM9\n", "line 1: not COM1 to COM8"},
        {"port=com3\n", "line 1: not COM1 to COM8"},
        {"port=COM3\nport=COM4\n", "line 2: port twice"},
        {"file=\n", "line 1: not a file name"},
        {"file=/fw\x1b[2J.abs\n", "line 1: not a file name"},
        {"language=dutch\r\n", "line 1: no such language"},
        {"\xff\xfe\x00\x01", "line 1: no \"=\""},
    };
    for (const auto& c : cases) {
        const ParsedLastChoices r = parseLastChoices(c.text);
        EXPECT_FALSE(r.choices) << c.text;
        EXPECT_EQ(r.why, c.why) << c.text;
    }
    EXPECT_FALSE(parseLastChoices(std::string(kMaxLastChoices + 1, '#')).choices);
    // Comments, blank lines and a later version's keys are passed over.
    const ParsedLastChoices later = parseLastChoices("# hi\n\ncolour=blue\nport=COM2");
    ASSERT_TRUE(later.choices);
    EXPECT_EQ(later.choices->port, 2);
}

class LastChoicesStateFile : public test::ScratchDirTest {
  protected:
    LastChoicesStateFile() : ScratchDirTest("state") {}
};

// Written whole (no temporary left, for the user alone), read back the same;
// a missing file is no problem, a garbled or odd one is said and gives nothing.
TEST_F(LastChoicesStateFile, RoundTripThroughTheFile) {
    const std::string path = dir_ + "/last";
    std::string why = "stale";
    EXPECT_FALSE(readStateFile(path, &why));
    EXPECT_EQ(why, "");

    LastChoices c;
    c.language = kDutch;
    c.port = 2;
    c.file = dir_ + "/fw.abs";
    ASSERT_TRUE(writeStateFile(path, formatLastChoices(c), &why)) << why;
    c.port = 4;  // written again over the first
    ASSERT_TRUE(writeStateFile(path, formatLastChoices(c), &why)) << why;
    const auto text = readStateFile(path, &why);
    ASSERT_TRUE(text) << why;
    EXPECT_EQ(parseLastChoices(*text).choices, c);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
        << "a temporary left";

    std::ofstream(path) << "language=dutch\nport=COM3\x01\n";
    const auto garbled = readStateFile(path, &why);
    ASSERT_TRUE(garbled);
    EXPECT_FALSE(parseLastChoices(*garbled).choices);

    // Not a regular file: a FIFO nobody writes must not hang the start.
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(readStateFile(path, &why));
    EXPECT_EQ(why, path + ": not a regular file");
    EXPECT_FALSE(writeStateFile(dir_ + "/none/last", "x", &why));
    EXPECT_NE(why.find(dir_ + "/none/"), std::string::npos) << why;
}

}  // namespace
}  // namespace isdnta
