#include "core/CommandLine.h"

#include <algorithm>

#include <charconv>
#include <cstdint>

#include "core/Ascii.h"

namespace isdnta {

namespace {
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}
}  // namespace

std::optional<int> toInteger(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // from_chars takes a minus but no plus, so the plus is dropped by hand; without this check
        // "+-5" would then read as -5.
        if (!s.empty() && s.front() == '-')
            return std::nullopt;
    }
    if (s.empty())
        return std::nullopt;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<RunMode> runModeForType(int n) {
    if (n >= 1 && n <= 4)
        return static_cast<RunMode>(n - 1);
    return std::nullopt;
}

Param parseParam(std::string_view p) {
    Param r;
    if (equalsIgnoreCase(p, "AUTOOFF")) {
        r.kind = Param::Kind::AutoOff;
    } else if (equalsIgnoreCase(p, "DEBUG")) {
        r.kind = Param::Kind::Debug;
    } else if (startsWithIgnoreCase(p, "FILE=")) {
        r.kind = Param::Kind::File;
        r.value = p.substr(5);
    } else if (startsWithIgnoreCase(p, "IFILE=")) {
        r.kind = Param::Kind::IFile;
        r.value = p.substr(6);
    } else if (startsWithIgnoreCase(p, "TYPE=")) {
        r.kind = Param::Kind::Type;
        r.value = p.substr(5);
        r.number = toInteger(r.value);
    } else if (equalsIgnoreCase(p, "CHINESE")) {
        r.kind = Param::Kind::Chinese;
    }
    return r;
}

std::vector<std::string> ignoredParams(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& a : args) {
        const Param p = parseParam(a);
        // TYPE=9 counts as ignored, but TYPE=abc does not: its number is empty, and only a number
        // outside 1..4 qualifies here.
        const bool ignored =
            p.kind == Param::Kind::None ||
            (p.kind == Param::Kind::Type && p.number && !runModeForType(*p.number));
        if (ignored && std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
    }
    return out;
}

}  // namespace isdnta
