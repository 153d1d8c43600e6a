// Printable: text from outside (an adapter's reply, a device's name) made
// safe to show on a terminal or in a pipe, and its UTF-8 judged strictly.
//
// How it works: a byte sequence is valid UTF-8 only in its shortest form,
// never a surrogate (U+D800..U+DFFF) nor beyond U+10FFFF; an overlong form,
// a cut-short sequence or a stray continuation byte is a byte that is not
// UTF-8, one at a time. printable() keeps valid text as it is and shows as
// a visible escape what a terminal would act on or could not show: a C0
// control, DEL or a byte that is not UTF-8 as "\xHH" (the byte), a C1
// control (U+0080..U+009F, CSI among them) as "\u00HH" (the character), so
// a raw 0x9B and the UTF-8 pair C2 9B stay told apart. A backslash is kept
// as it is: the shell's JSON is the lossless form.
//
// Interface:
//   utf8Length(s, i)   the valid sequence's length at s[i] (1 for ASCII), or 0
//   isUtf8(s)          every byte within a valid sequence
//   printable(s)       as above; valid text without controls comes back unchanged
//   isC1(s, i)         the valid sequence at s[i] is a C1 control
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace isdnta {

std::size_t utf8Length(std::string_view s, std::size_t i);
bool isUtf8(std::string_view s);
bool isC1(std::string_view s, std::size_t i);
std::string printable(std::string_view s);

}  // namespace isdnta
