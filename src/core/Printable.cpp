/*
 * Walks the text one UTF-8 sequence at a time, copying or escaping each.
 */
#include "core/Printable.h"

#include <cstdio>

#include "core/Utf8.h"

namespace isdnta {

std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char buf[8];
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8Length(s, i);
        // Tested first: a C1 control is a valid two-byte sequence, so the last branch would copy
        // it raw.
        if (isC1(s, i)) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(s[i + 1]));
            out += buf;
        } else if (n == 0 || c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.append(s.substr(i, n));
        }
        // An invalid byte advances by one, so the text after it is still read.
        i += n == 0 ? 1 : n;
    }
    return out;
}

}  // namespace isdnta
