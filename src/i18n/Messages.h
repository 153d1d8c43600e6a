// Messages: the status and dialog texts of each language set.
//
// How it works: a MessageSet holds the texts of entries 0, 1, 2 and 4 to 34
// of the message table (UTF-8; "\r" stands where a text breaks its line) and
// the set's layout shift, the pixels by which the file field, the gauge and
// the port box move right to make room for longer labels. Some entries are
// printf formats (formatEntry), with the same arguments in every set: 15 (a
// settings value too long for its command) takes the field's name and its
// limit; 16 to 19 make the warning about ports that exist but could not be
// opened: 16 its first line; 17 a port without permission (port number,
// device, group); 18 a port another program holds (port number, device,
// program, pid); 19 the same with the program unknown (port number, device).
// 20 to 34 guard the upgrade (below): 20 asks about a firmware file the
// adapter will reject (file, line, finding 21 to 27); 28 and 29 say the
// device was lost (line, lines; or the command); 30 asks before quitting a
// run; 31 names a failed step and the adapter's last reply (command, reply);
// 32 to 34 say why the firmware file was not read (33: MiB; 34: the
// system's words).
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace isdnta {

// Entries added for the upgrade's safety, after the formats above.
constexpr int kMsgPreflight = 20;       // file, line number, finding: send anyway?
constexpr int kMsgFindingFirst = 21;    // 21.. the findings, in FirmwareFinding::Kind order
constexpr int kMsgHangUpLine = 28;      // line, lines: the device hung up in the transfer
constexpr int kMsgHangUpStep = 29;      // command: the device hung up at a command
constexpr int kMsgQuitQuestion = 30;    // quit during an upgrade?
constexpr int kMsgStepReason = 31;      // command, the adapter's last reply line
constexpr int kMsgFileNotRegular = 32;  // the firmware file is no regular file
constexpr int kMsgFileTooBig = 33;      // MiB: the firmware file is too big
constexpr int kMsgFileUnreadable = 34;  // the system's reason

enum class LangSet { English, Spanish, Norwegian, Dutch, ChineseTraditional, ChineseSimplified };

struct MessageSet {
    std::array<const char*, 35> entries;  // index = entry; entry 3 is never filled
    int layoutShift;
};

const MessageSet& messageSet(LangSet set);

// One of the format entries filled in, whatever its length.
template <typename... Args>
std::string formatEntry(const std::string& format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace isdnta
