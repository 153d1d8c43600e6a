#include "upgrade/PortName.h"

namespace isdnta {

namespace {
constexpr int kPortCount = 8;
}

std::optional<int> comPortNumber(std::string_view text) {
    if (text.size() < 4)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if ((text[i] & ~0x20) != "COM"[i])
            return std::nullopt;
    int n = 0;
    for (const char c : text.substr(3)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
        // Tested after each digit, so n cannot overflow however many digits follow.
        if (n > kPortCount)
            return std::nullopt;
    }
    if (n < 1)
        return std::nullopt;
    return n;
}

}  // namespace isdnta
