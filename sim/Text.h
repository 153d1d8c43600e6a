// Text: word helpers the emulated adapter's parts share, so each reads its
// words the same way: upper() the knob parser and the interpreter,
// parseNumber() the knob parser and the settings model.
//
// How it works: upper() folds letters one byte at a time, as the adapter
// takes commands in any case; parseNumber() takes a whole decimal number and
// nothing else: no '+', no blank, nothing after its digits.
//
// Interface:
//   upper(s)                        s with its letters in upper case
//   parseNumber(s, lo, hi, out)     a whole number within [lo, hi] into out
#pragma once

#include <string>
#include <string_view>

namespace isdnta::sim {

std::string upper(std::string s);
bool parseNumber(std::string_view s, long long lo, long long hi, long long& out);

}  // namespace isdnta::sim
