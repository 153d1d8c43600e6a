// Messages: the status and dialog texts of each language set.
//
// How it works: a MessageSet holds the texts of entries 0, 1, 2 and 4 to 47
// of the message table (UTF-8; "\r" stands where a text breaks its line) and
// the set's layout shift, the pixels by which the file field, the gauge and
// the port box move right to make room for longer labels. Some entries are
// printf formats (formatEntry), with the same arguments in every set: 15 (a
// settings value its field does not accept) takes the field's name and what
// it accepts, entry 35 or 36 filled in; 16 to 19 make the warning about
// ports that exist but could not be opened: 16 its first line; 17 a port
// without permission (port number, device, group); 18 a port another
// program holds (port number, device, program, pid); 19 the same with the
// program unknown (port number, device). 20 to 34 guard the upgrade, 35 to
// 44 the settings, 45 to 47 make the port list's hint (the constants below
// say what each takes).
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
// Entries added for the settings' safety.
constexpr int kMsgFieldAccepts = 15;    // field, what it accepts (35 or 36)
constexpr int kMsgAcceptsDigits = 35;   // most digits
constexpr int kMsgAcceptsSeconds = 36;  // lowest, highest
constexpr int kMsgNotRead = 37;         // why (38 to 40): the hint of a field not read
constexpr int kMsgNoReply = 38;         // no reply, or it came after the walk moved on
constexpr int kMsgReplyError = 39;      // the query was answered ERROR
constexpr int kMsgReplyUnusable = 40;   // the reply line: it does not fit the field
constexpr int kMsgRefusedHead = 41;     // heads the list of refused settings
constexpr int kMsgRefusedLine = 42;     // field, value sent
constexpr int kMsgNotStored = 43;       // the store command was refused
constexpr int kMsgReadingBack = 44;     // the settings are read back after a refusal
// Entries of the port list's hint.
constexpr int kMsgPortLine = 45;  // port number, what stands behind it (46, 47 or a device)
constexpr int kMsgNoDevice = 46;  // nothing stands behind the port
constexpr int kMsgEmulated = 47;  // the emulated adapter's value ("sim,delay=50")
constexpr int kMsgCount = 48;

enum class LangSet { English, Spanish, Norwegian, Dutch, ChineseTraditional, ChineseSimplified };

struct MessageSet {
    std::array<const char*, kMsgCount> entries;  // index = entry; entry 3 is never filled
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
