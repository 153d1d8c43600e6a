// SRecords: firmware files for tests, as Motorola S-records.
//
// How it works: an S0 header, S1 records of `perRecord` data bytes at rising
// 16-bit addresses, and an S9 termination record, each line ended by CR LF.
// The checksum is the ones' complement of the low byte of the sum of the
// count, address and data bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace isdnta::test {

inline std::string srecord(char type, std::uint32_t address, int addressBytes,
                           const std::uint8_t* data, std::size_t n) {
    std::vector<std::uint8_t> bytes;
    bytes.push_back(static_cast<std::uint8_t>(addressBytes + n + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data, data + n);
    unsigned sum = 0;
    for (auto b : bytes)
        sum += b;
    bytes.push_back(static_cast<std::uint8_t>(~sum));
    std::string line = {'S', type};
    char hex[3];
    for (auto b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

// A file of data.size() / perRecord + 2 lines.
inline std::string srecordFile(const std::vector<std::uint8_t>& data, std::size_t perRecord = 16) {
    const std::uint8_t header[] = {'t', 'e', 's', 't'};
    std::string out = srecord('0', 0, 2, header, sizeof header) + "\r\n";
    for (std::size_t at = 0; at < data.size(); at += perRecord) {
        const std::size_t n = std::min(perRecord, data.size() - at);
        out += srecord('1', static_cast<std::uint32_t>(at), 2, data.data() + at, n) + "\r\n";
    }
    return out + srecord('9', 0, 2, nullptr, 0) + "\r\n";
}

// As `srec_cat in.bin -binary -o out.s37 -address-length=4
// -execution-start-address=0` writes it: its S0 header, S3 records of 32
// data bytes (78 characters), an S5 record count and an S7 termination, each
// line ended by LF alone.
inline std::string srecCatFile(const std::vector<std::uint8_t>& data) {
    const std::string header = "http://srecord.sourceforge.net/";
    std::string out =
        srecord('0', 0, 2, reinterpret_cast<const std::uint8_t*>(header.data()), header.size()) +
        "\n";
    std::uint32_t records = 0;
    for (std::size_t at = 0; at < data.size(); at += 32, ++records)
        out += srecord('3', static_cast<std::uint32_t>(at), 4, data.data() + at,
                       std::min<std::size_t>(32, data.size() - at)) +
               "\n";
    return out + srecord('5', records, 2, nullptr, 0) + "\n" + srecord('7', 0, 4, nullptr, 0) +
           "\n";
}

// The file with the checksum of line `line` (1-based, CR LF line ends)
// made wrong: its last digit.
inline std::string withBadChecksum(std::string text, int line) {
    std::size_t at = 0;
    for (int n = 0; n < line; ++n)
        at = text.find("\r\n", at) + 2;
    text[at - 3] = text[at - 3] == '0' ? '1' : '0';
    return text;
}

// Bytes that differ from record to record.
inline std::vector<std::uint8_t> testImage(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    std::uint32_t x = 2463534242u;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

}  // namespace isdnta::test
