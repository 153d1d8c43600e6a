// The settings read-back's reply parsers on a fuzzed line: each value they
// give is a piece of the line after its first "=".
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "core/CommandLine.h"
#include "settings/Replies.h"

using namespace isdnta;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto eq = line.find('=');
    const std::string_view after = eq == std::string_view::npos ? line : line.substr(eq + 1);

    const auto value = valueAfterEquals(line);
    require(value.has_value() == (eq != std::string_view::npos));
    require(!value || *value == after);

    const std::string type = switchTypeText(line);
    require(after.find(type) != std::string_view::npos);
    (void)toInteger(type);

    const MsnSubAddress ms = msnAndSubAddress(line);
    require(after.find(ms.msn) != std::string_view::npos);
    require(after.find(ms.subAddress) != std::string_view::npos);
    require(ms.msn.find(',') == std::string::npos);
    return 0;
}
