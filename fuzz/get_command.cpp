// GetCommand on a fuzzed script line: the command is the first ";"-closed
// field of the first 80 characters, the awaited text the third, and an output
// whose field is absent keeps what it held.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "dialogue/Script.h"

using namespace isdnta;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string kept = "\x01kept";  // no script line holds it after 80 characters
    std::string command = kept, awaited = kept;
    GetCommand(line, command, awaited);

    const std::string_view head = line.substr(0, 80);
    const auto closed = std::count(head.begin(), head.end(), ';');
    const auto first = head.find(';');
    require(closed >= 1 ? command == head.substr(0, first) : command == kept);
    if (closed >= 3) {
        const auto second = head.find(';', first + 1);
        const auto third = head.find(';', second + 1);
        require(awaited == head.substr(second + 1, third - second - 1));
    } else {
        require(awaited == kept);
    }
    return 0;
}
