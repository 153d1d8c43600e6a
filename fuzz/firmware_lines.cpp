// The firmware file's line reader on fuzzed file contents: the lines and the
// line ends they lost add up to the file up to its first Ctrl-Z, and no line
// holds a CR or a Ctrl-Z (nor an LF, in a file without any CR).
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "upgrade/FirmwareFile.h"

using namespace isdnta;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    file = file.substr(0, file.find('\x1A'));
    const auto lines = firmwareLines(file);

    // Without any CR, each LF ends a line as a CR would.
    const bool lfOnly = file.find('\r') == std::string_view::npos;
    const char end = lfOnly ? '\n' : '\r';
    std::size_t ends = 0, crlfs = 0;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i] == end) {
            ++ends;
            crlfs += !lfOnly && i + 1 < file.size() && file[i + 1] == '\n';
        }
    std::size_t total = 0;
    for (const auto& l : lines) {
        require(l.find('\r') == std::string::npos && l.find('\x1A') == std::string::npos);
        require(!lfOnly || l.find('\n') == std::string::npos);
        total += l.size();
    }
    require(total + ends + crlfs == file.size());
    // One line a line end, and one more when something follows the last one.
    const bool tail = !file.empty() && file.back() != end && !file.ends_with("\r\n");
    require(lines.size() == ends + (tail ? 1 : 0));
    return 0;
}
