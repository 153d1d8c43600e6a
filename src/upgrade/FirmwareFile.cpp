#include "upgrade/FirmwareFile.h"

namespace isdnta {

namespace {
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = '\x1A';
}  // namespace

std::vector<std::string> firmwareLines(std::string_view bytes) {
    // Cut before the line end is chosen, so a CR behind the Ctrl-Z has no say in it.
    if (const auto z = bytes.find(kCtrlZ); z != std::string_view::npos)
        bytes = bytes.substr(0, z);
    // Most Linux tools end lines with LF alone: without any CR, LF ends them.
    const char end = bytes.find(kCR) == std::string_view::npos ? kLF : kCR;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t cr = bytes.find(end, at);
        if (cr == std::string_view::npos) {
            lines.emplace_back(bytes.substr(at));
            break;
        }
        lines.emplace_back(bytes.substr(at, cr - at));
        at = cr + 1;
        // With LF as the line end this must not apply: "a\n\nb" holds an empty line between its
        // two others.
        if (end == kCR && at < bytes.size() && bytes[at] == kLF)
            ++at;
    }
    return lines;
}

std::optional<std::vector<std::string>> readFirmware(const System& system, const std::string& path,
                                                     FileProblem* why) {
    const auto bytes = system.readFile(path, why);
    if (!bytes)
        return std::nullopt;
    auto lines = firmwareLines(*bytes);
    if (lines.empty()) {
        if (why)
            *why = {FileProblem::Kind::Empty, {}};
        return std::nullopt;
    }
    return lines;
}

}  // namespace isdnta
