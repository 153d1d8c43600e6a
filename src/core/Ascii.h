// Ascii: letters compared with their case ignored, A to Z only.
//
// How it works: only the 26 ASCII letters fold; every other byte, UTF-8 or
// not, is compared as it is. The C library's toupper() would follow the
// user's locale, and in some (Turkish) "i" is no "I". For what users type
// where the program expects its own ASCII words: options, profile keys and
// names.
//
// Interface:
//   asciiLower(c)              c, an upper-case letter made lower
//   equalsIgnoreCase(a, b)     the same text but for the letters' case
#pragma once

#include <cstddef>
#include <string_view>

namespace isdnta {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

}  // namespace isdnta
