// Messages: the status and dialog texts of each language set.
//
// How it works: a MessageSet holds the texts of entries 0, 1, 2 and 4 to 95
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
// 44 the settings, 45 to 47 make the port list's hint, 48 to 51 tell of a
// failure the adapter reported and of an interrupted upgrade, 52 to 54 of a
// setting not read and a step not answered, 71 to 77 of a terminal server
// that held our output, closed the connection or lost its link, and what
// to do then, 78 and 79 of a copy of the settings that could not be saved,
// 80 of a firmware file with nothing in it, 81 a port without permission
// that no group may use (port number, device, owner, group, mode), 82 to
// 93 and 95 what became of a settings write from the tab, read back and
// compared, and 94 the separator of a list of settings in those lines (the constants
// below say what each is and what it takes).
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace isdnta {

// The entries by name: state.Msg[msg::ModemError].
namespace msg {
constexpr int ScanningPort = 0;  // the status while a port is tried, its number after it
constexpr int Ready = 1;         // the scan is over: choose port and file
constexpr int DetectError = 2;   // no adapter on any port (the box)
// 3 is never filled; the numbers stay those of the tables.
constexpr int DetectingModem = 4;  // the status from start and a scan's start
constexpr int UpgradeError = 5;    // a step failed, or the transfer stalled
constexpr int UpgradeDone = 6;     // the upgrade run ended well
constexpr int InitLoading = 7;     // the INIT file (SEND2) is being sent
constexpr int UpgradeLoading = 8;  // the upgrade file (SEND1, SEND3) is being sent
constexpr int Loading = 9;         // the transfer's line count follows
constexpr int InitSent = 10;       // the INIT file is out
constexpr int UpgradeSent = 11;    // the upgrade file is out
constexpr int FileNotFound = 12;   // no file to send
constexpr int ModemError = 13;     // no port to open, or the adapter stopped answering a write
constexpr int Erasing = 14;        // "Y" sent: the adapter erases its flash
constexpr int FieldAccepts = 15;   // field, what it accepts (AcceptsDigits or AcceptsSeconds)
// The warning about ports that exist but could not be opened.
constexpr int UnopenedHead = 16;          // its first line
constexpr int UnopenedNoPermission = 17;  // port number, device, group
constexpr int UnopenedHeldBy = 18;        // port number, device, program, pid
constexpr int UnopenedHeld = 19;          // port number, device
// Added for the upgrade's safety.
constexpr int Preflight = 20;       // file, line number, finding: send anyway?
constexpr int FindingFirst = 21;    // 21.. the findings, in FirmwareFinding::Kind order
constexpr int HangUpLine = 28;      // line, lines: the device hung up in the transfer
constexpr int HangUpStep = 29;      // command: the device hung up at a command
constexpr int QuitQuestion = 30;    // quit during an upgrade?
constexpr int StepReason = 31;      // command, the adapter's last reply line
constexpr int FileNotRegular = 32;  // the firmware file is no regular file
constexpr int FileTooBig = 33;      // MiB: the firmware file is too big
constexpr int FileUnreadable = 34;  // the system's reason
// Added for the settings' safety.
constexpr int AcceptsDigits = 35;   // most digits
constexpr int AcceptsSeconds = 36;  // lowest, highest
constexpr int NotRead = 37;         // why (38 to 40): the hint of a field not read
constexpr int NoReply = 38;         // no reply, or it came after the walk moved on
constexpr int ReplyError = 39;      // the query was answered ERROR
constexpr int ReplyUnusable = 40;   // the reply line: it does not fit the field
constexpr int RefusedHead = 41;     // heads the list of refused settings
constexpr int RefusedLine = 42;     // field, value sent
constexpr int NotStored = 43;       // the store command was refused
constexpr int ReadingBack = 44;     // the settings are read back after a refusal
// The port list's hint.
constexpr int PortLine = 45;  // port number, what stands behind it (46, 47 or a device)
constexpr int NoDevice = 46;  // nothing stands behind the port
constexpr int Emulated = 47;  // the emulated adapter's value ("sim,delay=50")
// Added for upgrades with adapters as they are.
constexpr int RefusedAtLine = 48;  // lines sent, lines, the adapter's words: it reported a failure
constexpr int ErasedWhatNow = 49;  // what to do after a failure once the flash is erased
constexpr int DriverWaiting = 50;  // port number: found in its driver, still taking records
constexpr int DriverRestarted = 51;  // port number: found in its driver after a restart
// Added for settings the read-back could not read.
constexpr int PartNotRead = 52;  // setting, the part not read: it would go out with a change
constexpr int OkNoValue = 53;    // why a field was not read: OK came, but no value
constexpr int StepNoReply = 54;  // command: the adapter said nothing to the step
// Added for the technician's view.
constexpr int SettingsStored = 55;  // a write went through and the adapter stored it
constexpr int TimeLeft = 56;        // "m:ss": what the upgrade run still takes
constexpr int KeepSwitchedOn = 57;  // under it: the run goes on, the adapter must stay on
// Added for the settings kept across an upgrade.
constexpr int BackupReading = 58;        // the settings are read before the upgrade
constexpr int BackupNotSaved = 59;       // why (60 to 62): the upgrade goes on without a copy
constexpr int NoSettingsAnswer = 60;     // not one settings query was answered
constexpr int BackupUnwritten = 61;      // file, the system's reason
constexpr int NoBackupFolder = 62;       // no folder to keep the copy in
constexpr int BackupReadingAfter = 63;   // the settings are read again after a good upgrade
constexpr int SettingsKept = 64;         // file: read again, as they were
constexpr int SettingsChangedHead = 65;  // heads the list of changes (66)
constexpr int SettingChange = 66;        // setting, before, after
constexpr int RestoreWhat = 67;          // file: what the restore button does
constexpr int RestoreButton = 68;        // the button's caption
constexpr int SettingsChanged = 69;      // how many changed: the line under the table
constexpr int NotReadAfter = 70;         // why (60): not read again after the upgrade
// Added for adapters on terminal servers.
constexpr int OutputHeld = 71;           // seconds: the server held our output that long
constexpr int ServerClosedLine = 72;     // line, lines: the server closed the connection
constexpr int ServerClosedStep = 73;     // command: the same at a command
constexpr int LinkLostLine = 74;         // line, lines: the link to the server was lost
constexpr int LinkLostStep = 75;         // command: the same at a command
constexpr int ServerErasedWhatNow = 76;  // after 71 to 75 with the flash erased
constexpr int ServerWhatNow = 77;        // after 71 to 75 with the firmware kept
// Added for upgrades where the copy of the settings cannot be saved.
constexpr int BackupQuestion = 78;  // why (61, 62): upgrade without a copy? No by default
constexpr int BackupStopped = 79;   // why (61, 62): not upgraded, nothing erased
// Added for firmware files that hold nothing.
constexpr int FileEmpty = 80;  // the firmware file holds no lines
// Added for devices no group may use.
constexpr int UnopenedNoGroup = 81;  // port number, device, owner, group, mode ("0600")
// Added for a settings write confirmed on its tab.
constexpr int WriteWriting = 82;          // the write goes on
constexpr int WriteReadingBack = 83;      // stored; the settings are read back now
constexpr int WriteAsWritten = 84;        // stored and read back as written
constexpr int WriteNotAsWritten = 85;     // settings (94 between): stored, some read back otherwise
constexpr int WriteNotReadBack = 86;      // why (60): stored, but not read back
constexpr int WriteRefusedSome = 87;      // settings: refused, the rest stored
constexpr int WriteStoreRefused = 88;     // the store command was refused: nothing stored
constexpr int WriteNothingStored = 89;    // why (90 to 92, a box's text, a hang-up's)
constexpr int WriteNoPort = 90;           // the port did not open
constexpr int WriteUnanswered = 91;       // command: no answer, the write stopped
constexpr int WriteErrorAt = 92;          // command: answered ERROR, the write stopped
constexpr int NotAsWrittenToo = 93;       // settings: after 87, others read back otherwise
constexpr int ListSeparator = 94;         // between the settings 85, 87 and 93 name
constexpr int WriteStoreUnanswered = 95;  // the store command was not answered
constexpr int Count = 96;
}  // namespace msg

enum class LangSet { English, Spanish, Norwegian, Dutch, ChineseTraditional, ChineseSimplified };

struct MessageSet {
    std::array<const char*, msg::Count> entries;  // index = entry; entry 3 is never filled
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
