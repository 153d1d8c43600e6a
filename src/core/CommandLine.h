// CommandLine: reading one command-line parameter.
//
// How it works: parseParam() tells which option a parameter spells, case
// ignored: AUTOOFF, DEBUG and CHINESE must be the whole parameter; FILE=,
// IFILE= and TYPE= are prefixes whose rest is the value, kept whole. TYPE=
// carries its number, or nothing when the rest is not a whole number.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RunMode.h"

namespace isdnta {

struct Param {
    enum class Kind { None, AutoOff, Debug, File, IFile, Type, Chinese };
    Kind kind = Kind::None;
    std::string value;          // FILE=, IFILE=, TYPE=: the text after "="
    std::optional<int> number;  // TYPE=: the value as a whole number
};

Param parseParam(std::string_view p);

// A whole decimal number with an optional sign that fits 32 bits.
std::optional<int> toInteger(std::string_view s);

// The run mode that TYPE=n selects (1..4 give Boot..DirectUpgrade), or nothing.
std::optional<RunMode> runModeForType(int n);

// Each parameter that does nothing, once, in the order given.
std::vector<std::string> ignoredParams(const std::vector<std::string>& args);

}  // namespace isdnta
