// steers(): whether output could steer the terminal it is shown on: a C0
// or C1 control, DEL, or bytes that are not UTF-8 (a terminal may take a
// lone 0x9B for CSI). The live block's own cursor moves (ESC [ n F,
// ESC [ 2 K, ESC [ J) are allowed where `live`.
#pragma once

#include <string>

#include "core/Utf8.h"

namespace isdnta::test {

// Why `s` could steer a terminal, or empty.
inline std::string steers(const std::string& s, bool live) {
    if (!isUtf8(s))
        return "not UTF-8";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\x1b' && live && i + 1 < s.size() && s[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            if (j < s.size() && (s[j] == 'F' || s[j] == 'K' || s[j] == 'J')) {
                i = j;
                continue;
            }
        }
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return "control " + std::to_string(c) + " at " + std::to_string(i);
        if (isC1(s, i))
            return "C1 control at " + std::to_string(i);
    }
    return {};
}

}  // namespace isdnta::test
