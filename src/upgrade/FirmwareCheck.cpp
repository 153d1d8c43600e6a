#include "upgrade/FirmwareCheck.h"

#include <cstdint>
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

// Address bytes of a record type, as the adapter reads them; 0 for S4, which
// does not exist.
int addressBytes(char type) {
    static constexpr int kBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    return kBytes[type - '0'];
}

// The address field of a good record.
long recordValue(std::string_view line) {
    const int bytes = addressBytes(line[1]);
    long value = 0;
    for (int i = 0; i < 2 * bytes; ++i)
        value = value << 4 | hexValue(line[4 + static_cast<std::size_t>(i)]);
    return value;
}

// The finding on one non-empty line, if any.
std::optional<FirmwareFinding::Kind> checkLine(std::string_view line) {
    using Kind = FirmwareFinding::Kind;
    // What does not begin as a record is none, however long: a binary file
    // is not a file of records with the wrong line ends.
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9' || line[1] == '4')
        return Kind::NotRecord;
    if (line.size() > kAdapterLineLength)
        return Kind::TooLong;
    const std::string_view hex = line.substr(2);
    for (char c : hex)
        if (hexValue(c) < 0)
            return Kind::NotHex;
    auto byteAt = [&](std::size_t i) {
        return static_cast<unsigned>(hexValue(hex[2 * i]) * 16 + hexValue(hex[2 * i + 1]));
    };
    // The count byte, then as many bytes as it says: address, data, checksum.
    if (hex.size() < 4 || hex.size() % 2 != 0)
        return Kind::BadCount;
    const std::size_t count = byteAt(0);
    const std::size_t address = static_cast<std::size_t>(addressBytes(line[1]));
    if (count * 2 != hex.size() - 2 || count < address + 1)
        return Kind::BadCount;
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += byteAt(i);
    if (((~sum) & 0xFFu) != byteAt(count))
        return Kind::BadChecksum;
    // The adapter refuses a count or termination record that carries data,
    // and data that runs past the end of its address width: the count says
    // more than the record may hold.
    const std::size_t data = count - address - 1;
    if (data > 0 && line[1] >= '5')
        return Kind::BadCount;
    if (data > 0 && line[1] >= '1' && line[1] <= '3') {
        std::uint64_t first = 0;
        for (std::size_t i = 1; i <= address; ++i)
            first = first << 8 | byteAt(i);
        if ((first + data - 1) >> (8 * address) != 0)
            return Kind::BadCount;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FirmwareFinding> checkFirmware(const std::vector<std::string>& lines) {
    int last = 0;     // the last non-empty line, 1-based
    int endLine = 0;  // the first termination record
    long dataRecords = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        const int no = static_cast<int>(i) + 1;
        if (auto kind = checkLine(line))
            return FirmwareFinding{*kind, no};
        if (endLine)
            return FirmwareFinding{FirmwareFinding::Kind::AfterEnd, no};
        // An S5/S6 record holds the number of data records before it; the
        // adapter refuses one that disagrees.
        if (line[1] >= '1' && line[1] <= '3')
            ++dataRecords;
        if ((line[1] == '5' || line[1] == '6') && recordValue(line) != dataRecords)
            return FirmwareFinding{FirmwareFinding::Kind::BadCount, no};
        if (isTermination(line))
            endLine = no;
        last = no;
    }
    if (!endLine)
        return FirmwareFinding{FirmwareFinding::Kind::NoEnd, last > 0 ? last : 1};
    return std::nullopt;
}

}  // namespace isdnta
