// Utf8: whether bytes are UTF-8, judged strictly, one sequence at a time.
//
// How it works: a sequence is valid only in its shortest form, never a
// surrogate (U+D800..U+DFFF) nor beyond U+10FFFF; an overlong form, a
// cut-short sequence, a stray continuation byte or a lead byte C0, C1 or
// F5..FF is a byte that is not UTF-8, one at a time, and the next byte
// starts afresh. The profile, the trace, the session log and the shell's
// output and JSON all judge by this, so what one takes as text no reader
// of another refuses.
//
// Interface:
//   utf8Length(s, i)   the valid sequence's length at s[i] (1 for ASCII), or 0
//   isUtf8(s)          every byte within a valid sequence
//   isC1(s, i)         the valid sequence at s[i] is a C1 control (U+0080..U+009F)
#pragma once

#include <cstddef>
#include <string_view>

namespace isdnta {

std::size_t utf8Length(std::string_view s, std::size_t i);
bool isUtf8(std::string_view s);
bool isC1(std::string_view s, std::size_t i);

}  // namespace isdnta
