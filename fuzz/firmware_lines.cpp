// The firmware file's line reader on fuzzed file contents: the lines and the
// line ends they lost add up to the file up to its first Ctrl-Z, and no line
// holds a CR or a Ctrl-Z.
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

    std::size_t crs = 0, crlfs = 0;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i] == '\r') {
            ++crs;
            crlfs += i + 1 < file.size() && file[i + 1] == '\n';
        }
    std::size_t total = 0;
    for (const auto& l : lines) {
        require(l.find('\r') == std::string::npos && l.find('\x1A') == std::string::npos);
        total += l.size();
    }
    require(total + crs + crlfs == file.size());
    // One line a CR, and one more when something follows the last line end.
    const bool tail = !file.empty() && file.back() != '\r' && !file.ends_with("\r\n");
    require(lines.size() == crs + (tail ? 1 : 0));
    return 0;
}
