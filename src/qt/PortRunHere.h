// PortRunHere: a shell command's job on one port, run in this process on
// the Qt loop, with no window.
//
// How it works: the form is built as the window builds it (AUTOOFF:
// nothing starts by itself; TYPE= where --type says), with its ports
// (QtPorts), trace (ISDNTA_TRACE) and its port's lines in the session log,
// and driven by shell/PortRun.h until the run says it has finished, which
// quits the QCoreApplication's loop. Its boxes are the shell's
// (ShellDialogs, Yes only with --yes); the firmware it sends is the bytes
// checked before (shell/FileCheck.h: PinnedSystem). SIGINT and SIGTERM
// (QuitSignals) stop the loop and, once the form's step has returned,
// interrupt the run: the form closes its port and the run ends as
// interrupted; a signal that came before the run's handlers were in place
// interrupts it at its start. A one-second timer ticks the report, so its
// live lines' clocks go on between events, also while the form blocks in a
// transfer (its sleeps let Qt's timers run).
//
// Interface:
//   PortJob                   what the run does, and with what
//   runHere(job, settings, map, port, name, report, log)
//                             the run's result and the profile it read
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ports/QtPorts.h"
#include "ports/UserSettings.h"
#include "settings/Profile.h"
#include "shell/Options.h"
#include "shell/PortRun.h"
#include "shell/Report.h"

namespace isdnta::qt {

struct PortJob {
    shell::Command command = shell::Command::Scan;
    bool yes = false;
    std::optional<int> type;
    std::string file;
    std::optional<std::string> firmware;  // the file's bytes as read and checked
    std::size_t fileLines = 0;            // and its lines
    std::string firmwareDigest;           // and their SHA-256
    SettingsProfile profile;
    std::string settingsBackup;  // the folder for the settings saved first
    bool withoutBackup = false;  // and where it cannot take them, upgrade all the same
};

struct HereResult {
    shell::Result result = shell::Result::Interrupted;
    std::string profileText;
};

// `port` 0: where the scan finds the adapter. `log`: the session log is
// to be written (its session opened, or this a worker).
HereResult runHere(const PortJob& job, const UserSettings& settings, PortMap map, int port,
                   const std::string& name, shell::Report& report, bool log);

}  // namespace isdnta::qt
