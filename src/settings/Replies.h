// Replies: the settings read-back's reply lines, parsed.
//
// How it works: each query's reply is one line such as "P= 6:Euro ISDN",
// "SPID0=0123", "ZI0=1234567,SUB=45", "STBY=5". The value is what follows
// the first "=". These functions take the line and return values; which
// control gets them is the read-back's business.
//
// Interface:
//   valueAfterEquals(line)   the text after the first "=", or nothing
//   switchTypeText(line)     the switch-type number's text in an "ATP?" reply
//   msnAndSubAddress(line)   the MSN (up to the first ",") and the
//                            sub-address (after the second "=")
//   isDigits(text)           only digits (or nothing): what a SPID, an MSN
//                            and a sub-address hold
//   wholeNumber(text)        a number of up to nine digits, no sign
//   fitsNumbers(a, b, room)  what a SPID, or an MSN and its sub-address,
//                            may hold: digits or nothing, at most room
//                            characters together
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace isdnta {

std::optional<std::string> valueAfterEquals(std::string_view line);

// After the "=" and one optional blank: one character when a blank or colon
// follows it, two when one follows those, otherwise the rest of the line.
std::string switchTypeText(std::string_view line);

struct MsnSubAddress {
    std::string msn;
    std::string subAddress;
    bool operator==(const MsnSubAddress&) const = default;
};
MsnSubAddress msnAndSubAddress(std::string_view line);

bool isDigits(std::string_view text);
std::optional<int> wholeNumber(std::string_view text);
bool fitsNumbers(std::string_view a, std::string_view b, std::size_t room);

}  // namespace isdnta
