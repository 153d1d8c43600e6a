#include "upgrade/FirmwareCheck.h"

#include <string_view>

namespace isdnta {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isTermination(std::string_view line) {
    return line.size() >= 2 && line[0] == 'S' && line[1] >= '7' && line[1] <= '9';
}

// The finding on one non-empty line, if any.
std::optional<FirmwareFinding::Kind> checkLine(std::string_view line) {
    using Kind = FirmwareFinding::Kind;
    if (line.size() > kAdapterLineLength)
        return Kind::TooLong;
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return Kind::NotRecord;
    const std::string_view hex = line.substr(2);
    for (char c : hex)
        if (hexValue(c) < 0)
            return Kind::NotHex;
    // The count byte, then as many bytes as it says: address, data, checksum.
    if (hex.size() < 4 || hex.size() % 2 != 0)
        return Kind::BadCount;
    const int count = hexValue(hex[0]) * 16 + hexValue(hex[1]);
    if (static_cast<std::size_t>(count) * 2 != hex.size() - 2)
        return Kind::BadCount;
    unsigned sum = 0;
    for (std::size_t i = 0; i + 2 < hex.size(); i += 2)
        sum += static_cast<unsigned>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
    const unsigned given =
        static_cast<unsigned>(hexValue(hex[hex.size() - 2]) * 16 + hexValue(hex[hex.size() - 1]));
    if (((~sum) & 0xFFu) != given)
        return Kind::BadChecksum;
    return std::nullopt;
}

}  // namespace

std::optional<FirmwareFinding> checkFirmware(const std::vector<std::string>& lines) {
    int last = 0;     // the last non-empty line, 1-based
    int endLine = 0;  // the first termination record
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        const int no = static_cast<int>(i) + 1;
        if (auto kind = checkLine(line))
            return FirmwareFinding{*kind, no};
        if (endLine)
            return FirmwareFinding{FirmwareFinding::Kind::AfterEnd, no};
        if (isTermination(line))
            endLine = no;
        last = no;
    }
    if (!endLine)
        return FirmwareFinding{FirmwareFinding::Kind::NoEnd, last > 0 ? last : 1};
    return std::nullopt;
}

}  // namespace isdnta
