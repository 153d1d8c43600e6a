/*
 * Decodes one S-record line through checks run in a fixed order: start letter, type, hex pairs,
 * count, length, checksum, then the rules on data. The first failure decides the error, and later
 * steps rely on earlier ones: the address read needs the length check before it. Nothing is kept
 * between lines. looksLikeTermination() reads only two characters, so it also accepts lines that
 * parseSRecord() rejects.
 */
#include "sim/SRecord.h"

namespace isdnta::sim {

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

// Address bytes by type; 0 for a type that does not exist.
int addressBytes(int type) {
    switch (type) {
        case 0:
        case 1:
        case 5:
        case 9:
            return 2;
        case 2:
        case 6:
        case 8:
            return 3;
        case 3:
        case 7:
            return 4;
        default:
            return 0;
    }
}

// The type is passed once it is known, so a damaged record can still answer isData(); its address
// stays 0 and its data empty.
SRecord failed(SRecordError e, int type = -1) {
    SRecord r;
    r.error = e;
    r.type = type;
    return r;
}

}  // namespace

const char* describe(SRecordError e) {
    switch (e) {
        case SRecordError::None:
            return "good";
        case SRecordError::Empty:
            return "empty";
        case SRecordError::NotARecord:
            return "not a record";
        case SRecordError::BadType:
            return "bad type";
        case SRecordError::OddLength:
            return "odd length";
        case SRecordError::BadHex:
            return "bad hex";
        case SRecordError::WrongCount:
            return "wrong count";
        case SRecordError::TooShort:
            return "too short";
        case SRecordError::BadChecksum:
            return "checksum";
        case SRecordError::DataNotAllowed:
            return "data not allowed";
        case SRecordError::AddressOverflow:
            return "address overflow";
    }
    return "?";
}

SRecord parseSRecord(std::string_view line) {
    if (line.empty())
        return failed(SRecordError::Empty);
    if (line[0] != 'S')
        return failed(SRecordError::NotARecord);
    const int type = line.size() >= 2 ? hexValue(line[1]) : -1;
    const int addrLen = type >= 0 && type <= 9 ? addressBytes(type) : 0;
    if (addrLen == 0)
        return failed(SRecordError::BadType);
    const std::string_view hex = line.substr(2);
    if (hex.size() % 2 != 0)
        return failed(SRecordError::OddLength, type);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return failed(SRecordError::BadHex, type);
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    // The count byte covers the bytes after itself, hence the minus one. A line with only a type
    // has no count byte and falls through to TooShort.
    if (!bytes.empty() && bytes[0] != bytes.size() - 1)
        return failed(SRecordError::WrongCount, type);
    // count, address, checksum
    if (bytes.size() < static_cast<std::size_t>(addrLen) + 2)
        return failed(SRecordError::TooShort, type);
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sum += bytes[i];
    // For S9030000FC, 03 + 00 + 00 is 03, whose complement is FC. The cast keeps the low byte
    // only, so the sum may pass 255.
    if (static_cast<std::uint8_t>(~sum) != bytes.back())
        return failed(SRecordError::BadChecksum, type);

    SRecord r;
    r.type = type;
    for (int i = 0; i < addrLen; ++i)
        r.address = r.address << 8 | bytes[1 + i];
    r.data.assign(bytes.begin() + 1 + addrLen, bytes.end() - 1);
    if (type >= 5 && !r.data.empty())
        return failed(SRecordError::DataNotAllowed, type);
    if (r.isData() && !r.data.empty()) {
        // The address of the last data byte, in 64 bits so that an S3 sum cannot wrap. For S1, two
        // bytes at FFFF end at 10000 hex, and the shift by 16 leaves 1; a single byte there still
        // fits.
        const std::uint64_t last = std::uint64_t{r.address} + r.data.size() - 1;
        if (last >> (8 * addrLen) != 0)
            return failed(SRecordError::AddressOverflow, type);
    }
    return r;
}

bool looksLikeTermination(std::string_view line) {
    return line.size() >= 2 && line[0] == 'S' && line[1] >= '7' && line[1] <= '9';
}

}  // namespace isdnta::sim
