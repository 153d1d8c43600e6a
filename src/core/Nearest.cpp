/*
 * Scores two words with an edit-distance table built afresh for each call, and picks the closest
 * candidate by that score, keeping no state in between.
 */
#include "core/Nearest.h"

#include <algorithm>

#include "core/Ascii.h"

namespace isdnta {

std::size_t editDistance(std::string_view a, std::string_view b) {
    constexpr auto low = asciiLower;
    // d[i][j] is the distance between the first i letters of a and the first j of b; row 0 and
    // column 0 stand for an empty word.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = low(a[i - 1]) == low(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A neighbour swap costs one step on top of the words before the pair: "prot" against
            // "port" reaches d[3][3] = d[1][1] + 1 = 1, where two changes would give 2.
            if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::optional<std::string> nearestWord(std::string_view word,
                                       const std::vector<std::string>& candidates) {
    constexpr std::size_t kLongest = 64;
    if (word.empty() || word.size() > kLongest)
        return std::nullopt;
    // 5 letters allow a distance of 2, 12 letters allow 4. Starting one above that lets the strict
    // comparison below accept the limit itself.
    const std::size_t most = std::max<std::size_t>(2, word.size() / 3);
    std::optional<std::string> best;
    std::size_t bestDistance = most + 1;
    for (const std::string& c : candidates) {
        const std::size_t d = editDistance(word, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

}  // namespace isdnta
