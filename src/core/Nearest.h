// Nearest: the word a typo most likely meant, among those a user may type.
//
// How it works: the distance between two words is the fewest letters
// added, dropped, changed or two neighbours swapped, case ignored. The
// nearest candidate is taken when it is within a third of the typed word's
// length (at least two letters); the first of equals wins. A word longer
// than 64 letters is no typo of a short one: nothing is looked at.
//
// Interface:
//   editDistance(a, b)            the distance above
//   nearestWord(word, candidates) the candidate meant, or nothing
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace isdnta {

std::size_t editDistance(std::string_view a, std::string_view b);
std::optional<std::string> nearestWord(std::string_view word,
                                       const std::vector<std::string>& candidates);

}  // namespace isdnta
