// The command line: parseParam, toInteger and comPortNumber (the port list's
// text) on a fuzzed parameter, checked against plain readings of the same
// rules, for each of the parameters in the input (split at NUL).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Require.h"
#include "core/CommandLine.h"
#include "transport/PortName.h"

using namespace isdnta;
using fuzz::require;

namespace {

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// A decimal number with an optional sign that fits 32 bits, read digit by digit.
std::optional<int> plainInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL)
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(v);
}

void checkParam(std::string_view p) {
    const Param r = parseParam(p);
    const std::string u = upper(p);
    using K = Param::Kind;
    K want = K::None;
    std::size_t valueAt = 0;
    if (u == "AUTOOFF")
        want = K::AutoOff;
    else if (u == "DEBUG")
        want = K::Debug;
    else if (u.starts_with("FILE="))
        want = K::File, valueAt = 5;
    else if (u.starts_with("IFILE="))
        want = K::IFile, valueAt = 6;
    else if (u.starts_with("TYPE="))
        want = K::Type, valueAt = 5;
    else if (u == "CHINESE")
        want = K::Chinese;
    require(r.kind == want);
    if (valueAt > 0)
        require(r.value == p.substr(valueAt));
    if (want == K::Type)
        require(r.number == plainInteger(r.value));
    require(toInteger(p) == plainInteger(p));

    // COM and a whole number from 1 to 8, leading zeros allowed.
    const std::string_view digits = std::string_view(u).substr(std::min<std::size_t>(3, u.size()));
    const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
    const bool com = u.starts_with("COM") && digits.size() - lead == 1 && digits[lead] >= '1' &&
                     digits[lead] <= '8';
    const auto port = comPortNumber(p);
    require(port.has_value() == com);
    require(!port || *port == digits[lead] - '0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (std::size_t at = 0; at <= all.size() && args.size() < 8;) {
        const std::size_t end = std::min(all.find('\0', at), all.size());
        args.emplace_back(all.substr(at, end - at));
        checkParam(args.back());
        at = end + 1;
    }
    return 0;
}
