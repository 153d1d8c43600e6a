// LastChoices: what the window remembers between runs (the last language,
// port and firmware file chosen in it), as the text of its small file, and
// which of it the next start takes.
//
// How it works: the file is "key=value" lines (language, port, file), "#"
// lines and blank lines aside; a key it does not know is passed over, so a
// later version's file still reads. A line without "=", a key twice, a
// value out of its range (a language none of the six sets, a port other
// than COM1 to COM8, a file name with a control character) or more than
// kMaxLastChoices bytes makes the whole file garbled: nothing of it is
// taken, since one bad line says the rest may be wrong too. Text in and
// out, no files.
//
// What wins at start (startChoices): what the user gave for this run, then
// memory, then the defaults. CHINESE keeps the language as the locale has
// it; otherwise the remembered language wins over the locale's, since the
// locale is only a default the user already overrode. FILE= wins over the
// remembered file (and is remembered in its place, as the field's last
// value), and a remembered file that is gone is not put back. The
// port is the start-up scan's to choose: a remembered port is preselected
// only when AUTOOFF skips the scan, and it never starts anything.
//
// Interface:
//   LastChoices, kMaxLastChoices
//   parseLastChoices(text)      the choices, or nullopt and why when garbled
//   formatLastChoices(c)        the file's text; unset choices left out
//   languageWord(index), languageIndex(word)   the Language list's entries
//   StartGiven, StartChoices, startChoices(last, given, fileExists)
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace isdnta {

struct LastChoices {
    std::optional<int> language;  // the Language list's index, 0..5
    std::optional<int> port;      // 1..8
    std::optional<std::string> file;
    bool operator==(const LastChoices&) const = default;
};

inline constexpr std::size_t kMaxLastChoices = 8192;

struct ParsedLastChoices {
    std::optional<LastChoices> choices;  // nullopt: garbled
    std::string why;                     // when garbled: the line and what is wrong
};

ParsedLastChoices parseLastChoices(std::string_view text);
std::string formatLastChoices(const LastChoices& c);

const char* languageWord(int index);  // null outside 0..5
std::optional<int> languageIndex(std::string_view word);

struct StartGiven {
    bool chinese = false;  // the CHINESE parameter
    bool file = false;     // a FILE= parameter
    bool scan = true;      // the start-up scan runs (no AUTOOFF)
};

struct StartChoices {
    std::optional<int> language;  // the Language list's index to select
    std::optional<int> port;      // to preselect in the port list
    std::optional<std::string> file;
    bool operator==(const StartChoices&) const = default;
};

StartChoices startChoices(const LastChoices& last, const StartGiven& given,
                          const std::function<bool(const std::string&)>& fileExists);

}  // namespace isdnta
