// Matcher: finding an awaited text in a received byte stream.
//
// How it works: the matcher keeps how many leading characters of the awaited
// text the latest bytes have matched (ExpectPos). On a byte that breaks the
// match it falls back to the longest prefix of the text that still ends the
// received run (a precomputed table, as in Knuth-Morris-Pratt), so a false
// start (O O K awaiting "OK") or a text split across deliveries is still
// found. One comparison chain per byte, nothing allocated.
#pragma once

#include <array>
#include <string_view>

namespace isdnta {

using MatchTable = std::array<int, 81>;

// Fills table for an awaited text of at most 80 characters.
void buildMatchTable(std::string_view text, MatchTable& table);

// The matched length after byte b, given the length matched before it.
// A text that was matched in full continues from its own fallback.
int matchStep(std::string_view text, const MatchTable& table, int pos, char b);

}  // namespace isdnta
