// Profile: the settings tab's values as a text file the user keeps, and back.
//
// How it works: the file is INI text, one "key = value" line per setting
// under [settings], in the order of profileKeys(). A key left out means
// "leave as the adapter has it"; a key with nothing after "=" is a value,
// the empty one. The writer leaves out every absent value, and any value the
// reader would refuse, with a comment line "# key: why" where the key would
// stand, so what it writes always reads back. The reader collects every
// problem with its line (0 for the file as a whole) and keeps only values it
// accepts; a file that sets no key is a problem, where no line is one (one
// complaint a fault). A switch type a letter or two off a name is told the
// name it is near, with the list (core/Nearest.h). No value holding a control
// character gets through: a CR in a value would end one command to the
// adapter and start another. Names shown (switch type, codec, call type) are
// the lists' entries (settings/Fields.h), as the window's lists show them;
// keys and names are read with their case ignored (core/Ascii.h). Text in,
// values out: no files, no throws.
//
// Interface:
//   SettingsProfile                     the values; nullopt: not in the file
//   parseProfile(text)                  the values and the problems found
//   writeProfile(p, headerLines, notes) the file's text
//   profileValues(p)                    the key and value text of each line
//                                       writeProfile writes, in file order
//   switchTypeNames()                   the switch types, by number
//   profileKeys()                       the keys in file order
//   textValue(p, row), numberValue(p, row)   a value by its settings table row
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace isdnta {

struct SettingsProfile {
    std::optional<int> switchType;  // 0..27
    std::optional<std::string> spid1, spid2;
    std::optional<int> dialStandby;                      // seconds
    std::optional<int> codec;                            // 0 A-Law, 1 u-Law
    std::optional<int> callType;                         // 0 Speech, 1 3.1K Audio
    std::array<std::optional<std::string>, 4> msn, sad;  // MSN1..4, SAD1..4
    bool operator==(const SettingsProfile&) const = default;
};

// A setting left out of a profile, with why (written as a comment line).
struct ProfileNote {
    std::string key;
    std::string why;
};

struct ProfileProblem {
    int line;  // counts from 1; 0: the file as a whole
    std::string text;
    bool operator==(const ProfileProblem&) const = default;
};

struct ParsedProfile {
    SettingsProfile profile;
    std::vector<ProfileProblem> problems;
};

ParsedProfile parseProfile(std::string_view text);

// Control characters in header lines and notes become blanks, so they stay
// comments. A note whose key is not a profile key goes at the end.
std::string writeProfile(const SettingsProfile& p, const std::vector<std::string>& headerLines,
                         const std::vector<ProfileNote>& notes);

// What writeProfile puts after each "key =", for the values it writes.
std::vector<std::pair<std::string, std::string>> profileValues(const SettingsProfile& p);

const std::vector<std::string>& switchTypeNames();
std::vector<std::string> profileKeys();

// A value by its row in kSettingFields (settings/Fields.h): the text of a
// SPID, an MSN or a sub-address, the number of the rest; null where the
// row holds the other kind.
std::optional<std::string>* textValue(SettingsProfile& p, int row);
const std::optional<std::string>* textValue(const SettingsProfile& p, int row);
std::optional<int>* numberValue(SettingsProfile& p, int row);
const std::optional<int>* numberValue(const SettingsProfile& p, int row);

}  // namespace isdnta
