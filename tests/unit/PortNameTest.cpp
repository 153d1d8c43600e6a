// The port number in the port list's text, and a port's name where a shell
// or a file name takes it.
#include <gtest/gtest.h>

#include "transport/PortName.h"

namespace isdnta {
namespace {

TEST(PortName, OnlyCom1ToCom8NameAPort) {
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"COM1", 1},
        {"COM8", 8},
        {"COM3", 3},
        {"com2", 2},
        {"COM08", 8},
        {"COM10", std::nullopt},  // not COM1
        {"COM9", std::nullopt},
        {"COM0", std::nullopt},
        {"COMX", std::nullopt},
        {"COM", std::nullopt},
        {"", std::nullopt},
        {"COM1 ", std::nullopt},
        {" COM1", std::nullopt},
        {"CON1", std::nullopt},
        {"COM-1", std::nullopt},
        {"COM99999999999", std::nullopt}};
    for (const auto& [text, port] : cases)
        EXPECT_EQ(comPortNumber(text), port) << '"' << text << '"';
}

// A port's name in a file's name: nothing a path or a shell would read
// otherwise, never empty for a name with a letter or digit.
TEST(PortName, FileWordsKeepOnlyPlainCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COM3", "COM3"},
        {"/dev/ttyUSB0", "dev-ttyUSB0"},
        {"rfc2217://ts1.example.net:2001", "rfc2217-ts1.example.net-2001"},
        {"tcp://[::1]:2000", "tcp-1-2000"},
        {"/tmp/a b/../c", "tmp-a-b-..-c"},
        {"ta1/", "ta1"}};
    for (const auto& [name, word] : cases)
        EXPECT_EQ(fileWord(name), word) << name;
}

// A word pasted into a shell comes back as it was.
TEST(PortName, ShellWordsQuoteWhatAShellWouldRead) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COM3", "COM3"},
        {"rfc2217://ts1:2001", "rfc2217://ts1:2001"},
        {"tcp://[::1]:2000", "'tcp://[::1]:2000'"},
        {"/dev/a b", "'/dev/a b'"},
        {"it's", "'it'\\''s'"},
        {"", "''"}};
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(shellWord(word), quoted) << word;
}

}  // namespace
}  // namespace isdnta
