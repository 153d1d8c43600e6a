/*
 * Decodes a single sequence in utf8Length, on which isUtf8 and isC1 both build.
 */
#include "core/Utf8.h"

#include <cstdint>

namespace isdnta {

// The caller must pass i below s.size(), since s[i] is read unchecked.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    // Checked before the loop, so no continuation byte is read past the end.
    if (s.size() - i < len)
        return 0;
    for (std::size_t j = 1; j < len; ++j) {
        const auto t = static_cast<unsigned char>(s[i + j]);
        if ((t & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (t & 0x3Fu);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, which is overlong, and F4
    // 90 80 80 to 0x110000, beyond the last code point.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : len;
}

bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool isC1(std::string_view s, std::size_t i) {
    // The length check rejects a second byte below 0x80, such as C2 41.
    return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xC2 &&
           static_cast<unsigned char>(s[i + 1]) < 0xA0 && utf8Length(s, i) == 2;
}

}  // namespace isdnta
