/*
 * Folds words to upper case and checks whole decimal numbers against bounds, keeping no state.
 */
#include "sim/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace isdnta::sim {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool parseNumber(std::string_view s, long long lo, long long hi, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // An out-of-range number is still left in out, so use it only on true.
    return ec == std::errc() && p == s.data() + s.size() && !s.empty() && out >= lo && out <= hi;
}

}  // namespace isdnta::sim
