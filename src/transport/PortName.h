// PortName: the port number in the port list's text, and a port's name
// where a shell or a file name takes it.
//
// How it works: the text is "COM" (any case) followed by a whole decimal
// number from 1 to 8 and nothing else. COM10, COMX, COM0 and an empty text
// name no port we have, so they give nothing rather than another port.
// shellWord() leaves a word of plain characters as it is and puts any other
// in single quotes, so a pasted command gets it back unchanged. fileWord()
// turns each run of characters other than letters, digits, '.' and '_'
// into one '-', without one at either end: "/dev/ttyUSB0" is "dev-ttyUSB0",
// "rfc2217://ts1:2001" is "rfc2217-ts1-2001".
//
// Interface:
//   comPortNumber(text)   1..8, or nothing
//   shellWord(word)       as a shell must be given it
//   fileWord(name)        as part of a file's name
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace isdnta {

std::optional<int> comPortNumber(std::string_view text);
std::string shellWord(std::string_view word);
std::string fileWord(std::string_view name);

}  // namespace isdnta
