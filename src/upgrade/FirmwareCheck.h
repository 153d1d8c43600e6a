// FirmwareCheck: does a firmware file look like one the adapter will take?
//
// How it works: the lines are the file's lines as the transfer sends them
// (FirmwareFile). Each non-empty line must be a Motorola S-record as the
// adapter takes it: "S", a type digit (S4 is reserved), then hex digits: a
// count byte equal to the number of bytes after it, an address of the
// type's width, data only where the type carries any, and a checksum, the
// ones' complement of the low byte of the sum of the count, address and data
// bytes; an S5/S6 count record must count the data records before it. No
// line may be longer than the adapter's line buffer (a line that does not
// begin as a record is reported as no record first), and the last non-empty
// line must be a termination record (S7, S8 or S9). Empty lines are ignored,
// as the adapter ignores a lone CR. The first finding is reported, with its
// 1-based line number.
//
// Interface:
//   checkFirmware(lines)   nothing for a good file, else the first finding
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace isdnta {

// The adapter's line buffer.
constexpr std::size_t kAdapterLineLength = 199;

struct FirmwareFinding {
    // In the order of their message entries (msg::FindingFirst on).
    enum class Kind {
        TooLong,      // longer than the adapter's line
        NotRecord,    // does not begin with S0..S9
        NotHex,       // a character that is not a hex digit
        BadCount,     // the count byte disagrees with the line's length
        BadChecksum,  // the checksum is wrong
        NoEnd,        // no termination record at the end (cut short, or none)
        AfterEnd,     // records after the termination record
    };
    Kind kind;
    int line;  // 1-based; for NoEnd the last line
    bool operator==(const FirmwareFinding&) const = default;
};

std::optional<FirmwareFinding> checkFirmware(const std::vector<std::string>& lines);

}  // namespace isdnta
