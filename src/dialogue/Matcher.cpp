#include "dialogue/Matcher.h"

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
    const int n = static_cast<int>(text.size());
    if (n == 0)
        return 0;
    if (pos >= n)
        pos = table[n];
    while (pos > 0 && text[pos] != b)
        pos = table[pos];
    if (text[pos] == b)
        ++pos;
    return pos;
}

}  // namespace isdnta
