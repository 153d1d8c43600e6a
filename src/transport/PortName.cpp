/*
 * Matches port names strictly and rewrites names for a shell or a file name. The functions share
 * no state, and none calls another.
 */
#include "transport/PortName.h"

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
        // Checked at every digit, so a long number stops here before n can overflow. Leading zeros
        // pass: COM08 gives 8.
        if (n > kPortCount)
            return std::nullopt;
    }
    if (n < 1)
        return std::nullopt;
    return n;
}

std::string shellWord(std::string_view w) {
    constexpr const char* kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+,:=@%";
    if (!w.empty() && w.find_first_not_of(kPlain) == std::string_view::npos)
        return std::string(w);
    std::string out = "'";
    // No escape works inside single quotes, so a quote closes them, stands escaped, and opens them
    // again.
    for (const char c : w)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string fileWord(std::string_view name) {
    std::string out;
    bool gap = false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!plain) {
            gap = true;
            continue;
        }
        // Written only once a plain character follows, so a gap at the end leaves no dash.
        if (gap && !out.empty())
            out += '-';
        gap = false;
        out += c;
    }
    return out;
}

}  // namespace isdnta
