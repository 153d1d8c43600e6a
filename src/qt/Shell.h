// Shell: the shell commands (isdnta scan, upgrade, settings) as a process.
//
// How it works: the options are checked first (shell/Options.h); the ports
// COM1..COM8 are mapped as the window maps them. A job on one port runs
// here, on a QCoreApplication: the form with its ports, trace and session
// log as the window has them, driven by shell/PortRun.h, with no window.
// A job on several ports runs one child process per port, this program
// again with `--port P --json`, so an adapter's fault cannot touch another
// run; their events come back as JSON lines on their standard output and
// their standard error as notes. Everything goes to one shell/Report.h.
// Before any adapter is touched, an upgrade's file is read and checked once
// (as the Upgrade click checks it) and a profile is checked whole; a
// refusal stops everything. SIGINT and SIGTERM stop every run: each child
// hears the signal, closes its port and reports; the table then says which
// adapters are left erased. A child's trace (ISDNTA_TRACE) goes to the
// trace's file name with ".<port>" added.
//
// Interface:
//   runShell(args, argv0)   the command's exit status
#pragma once

#include <string>
#include <vector>

namespace isdnta::qt {

int runShell(const std::vector<std::string>& args, const char* argv0);

}  // namespace isdnta::qt
