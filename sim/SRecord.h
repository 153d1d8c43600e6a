// SRecord: one line of a Motorola S-record firmware file, checked and decoded.
//
// A line is 'S', a type digit, then hex pairs: the byte count (of the bytes
// after it), the address (2, 3 or 4 bytes by type), the data and a checksum,
// the ones' complement of the low byte of the sum of count, address and data.
// Types: S0 header; S1/S2/S3 data; S5/S6 record count (in the address field);
// S7/S8/S9 termination (start address). S4 does not exist. The line comes
// without its line end; nothing else (no blank, no CR) is allowed in it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace isdnta::sim {

enum class SRecordError {
    None,
    Empty,
    NotARecord,  // does not start with 'S'
    BadType,     // no type digit, or S4
    OddLength,   // hex digits do not make whole bytes
    BadHex,      // a character that is no hex digit
    WrongCount,  // the count byte disagrees with the length
    TooShort,    // no room for address and checksum
    BadChecksum,
    DataNotAllowed,   // a count or termination record carrying data
    AddressOverflow,  // data running past the end of its address width
};

const char* describe(SRecordError e);

struct SRecord {
    SRecordError error = SRecordError::None;
    int type = -1;
    std::uint32_t address = 0;  // the record count for S5/S6
    std::vector<std::uint8_t> data;

    bool ok() const { return error == SRecordError::None; }
    bool isData() const { return type >= 1 && type <= 3; }
    bool isCount() const { return type == 5 || type == 6; }
    bool isTermination() const { return type >= 7; }
};

SRecord parseSRecord(std::string_view line);

// Whether a line names a termination record, good or not: the transfer ends
// there even when the record itself is damaged.
bool looksLikeTermination(std::string_view line);

}  // namespace isdnta::sim
