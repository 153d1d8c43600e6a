#include "dialogue/Matcher.h"

#include <algorithm>

namespace isdnta {

void buildMatchTable(std::string_view text, MatchTable& table) {
    table.fill(0);
    const int n = static_cast<int>(text.size() < 80 ? text.size() : 80);
    // table[i]: length of the longest proper prefix that is also a suffix of text[0..i).
    int k = 0;
    for (int i = 1; i < n; ++i) {
        while (k > 0 && text[i] != text[k])
            k = table[k];
        if (text[i] == text[k])
            ++k;
        table[i + 1] = k;
    }
}

int matchStep(std::string_view text, const MatchTable& table, int pos, char b) {
    // The table covers 80 characters; a longer text is matched by its first 80.
    const int n = static_cast<int>(text.size() < 80 ? text.size() : 80);
    if (n == 0)
        return 0;
    pos = std::clamp(pos, 0, n);
    if (pos == n)
        pos = table[static_cast<std::size_t>(n)];
    while (pos > 0 && text[pos] != b)
        pos = table[pos];
    if (text[pos] == b)
        ++pos;
    return pos;
}

}  // namespace isdnta
