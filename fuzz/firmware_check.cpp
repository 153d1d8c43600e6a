// The firmware check on fuzzed file contents: it never fails, and a finding
// names a line of the file (line 1 when there is none). A file of good
// records made from the same bytes, with its termination record, is never
// flagged, however its lines end and whatever case its hex digits are in.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "support/SRecords.h"
#include "upgrade/FirmwareCheck.h"
#include "upgrade/FirmwareFile.h"

using namespace isdnta;
using fuzz::require;

namespace {

// Data records of the type the first byte picks, at most 64 KiB from address
// 0, so that even 16-bit addresses hold them; their number in an S5 record
// when the second byte asks for one.
std::string goodFile(std::string_view bytes) {
    const std::uint8_t pick = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
    const std::uint8_t shape = bytes.size() < 2 ? 0 : static_cast<std::uint8_t>(bytes[1]);
    const char type = static_cast<char>('1' + pick % 3);
    const int addressBytes = type - '0' + 1;
    const std::size_t perRecord = 1 + shape % 64;
    const char* end = (pick & 0x10) ? "\r" : "\r\n";
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = std::min<std::size_t>(bytes.size(), 0x10000);

    std::string file = test::srecord('0', 0, 2, data, std::min<std::size_t>(n, 20)) + end;
    long records = 0;
    for (std::size_t at = 0; at < n; at += perRecord, ++records)
        file += test::srecord(type, static_cast<std::uint32_t>(at), addressBytes, data + at,
                              std::min(perRecord, n - at)) +
                end;
    if ((shape & 0x80) && records <= 0xFFFF)
        file += test::srecord('5', static_cast<std::uint32_t>(records), 2, nullptr, 0) + end;
    file += test::srecord(static_cast<char>('9' + '1' - type), 0, addressBytes, nullptr, 0);
    if (pick & 0x20)
        std::transform(file.begin() + 1, file.end(), file.begin() + 1, [](char c) {
            return c == 'S' ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto lines = firmwareLines(bytes);
    if (const auto finding = checkFirmware(lines)) {
        const int n = static_cast<int>(lines.size());
        require(finding->line >= 1 && (finding->line <= n || (n == 0 && finding->line == 1)));
    }
    require(!checkFirmware(firmwareLines(goodFile(bytes))).has_value());
    return 0;
}
