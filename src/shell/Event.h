// Event: what one port's run tells, as a value and as a line of JSON.
//
// How it works: a run on a port (shell/PortRun.h) tells its progress as
// events; a run in a child process writes each as one JSON object a line
// on its standard output, and the parent reads them back with fromJson, so
// the parent's report (shell/Report.h) sees the same values either way.
// The keys are the trace's words ("t", "port", "event", "text") and a few
// more; a key the event does not use is left out of the line. fromJson
// takes exactly what toJson writes (objects of strings, whole numbers and
// booleans, and the one nested object "settings": profile keys to strings,
// each key once) and refuses anything else; it is bounded for any input.
// A string is written as valid UTF-8 with every control, C1 ones too, as a
// \u escape, so the line steers no terminal; one that is not UTF-8 also
// comes whole as "<key>_hex" ("text_hex", "old_hex", ...: two lower-case
// hex digits a byte), its text having U+FFFD for each bad byte. fromJson
// takes the bytes from "_hex", so a child's events reach the parent exact.
//
// Events, by "event":
//   device      the device behind the port ("text")
//   open        the port opened
//   unopened    the port could not be opened ("text": why)
//   identified  the identification line ("text"), "adapter" if it is one
//   step        an upgrade step: its command ("text") and, in plain words,
//               what it does ("step": erase, transfer, restart, check)
//   phase       what the run does where no step says it ("step": identify
//               while the scan looks for the adapter, read while the settings
//               are read, write while they are written, program while the
//               adapter programs the last record after the whole file went out)
//   erasing     upgrade: the adapter's flash is erased now ("text": the
//               adapter's version, the file, its lines and SHA-256)
//   line        a transfer's progress ("line" of "lines"), on each new percent
//   clock       the time the run still takes, where it moved from the count
//               down since the last "left"
// Step, phase, line and clock events carry "left": the ms the upgrade run still
// takes as the program plans it then; the count goes on from there.
//   status      the status line ("text"), as the window's
//   dialog      a box ("kind": error, warning, question; "text")
//   profile     settings get: the profile file ("text") and its values as
//               an object ("settings": {"switch_type":"6","spid1":"",...},
//               keyed and written as the file's lines)
//   settings    upgrade: what became of the settings ("text"): saved first
//               or not, kept or what changed, and how to restore them
//   before      upgrade gone on without a copy: the profile read first
//               ("text") and its values ("settings"), to give back by hand
//   result      the end ("result", "code", "text", "old", "new", "ms", "erased",
//               "interrupted_upgrade")
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace isdnta::shell {

struct Event {
    long long t = 0;   // ms since the run began
    std::string port;  // as the user named it: "COM1" or a device path
    std::string event;
    std::string text;
    std::string kind;
    int line = 0, lines = 0;
    std::string step;
    long long left = -1;  // ms the run still takes; -1: not told
    bool adapter = false;
    // result
    std::string result;
    int code = 0;
    std::string oldVersion, newVersion;
    long long ms = 0;
    bool erased = false;
    // The adapter waits in its upgrade driver after an interrupted upgrade:
    // the text says what it needs.
    bool interruptedUpgrade = false;
    // profile: the profile's values by key, in the file's order
    std::vector<std::pair<std::string, std::string>> settings;
    bool operator==(const Event&) const = default;
};

std::string toJson(const Event& e);
std::optional<Event> fromJson(std::string_view line);

}  // namespace isdnta::shell
