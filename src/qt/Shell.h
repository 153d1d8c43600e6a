// Shell: the shell commands (isdnta scan, upgrade, settings, check) as a
// process.
//
// How it works: the options are checked first (shell/Options.h); the ports
// COM1..COM8 are mapped as the window maps them (ports/QtPorts.h), and a
// port named by its device or URL is the mapped port behind it. A job on
// one port runs here, on a QCoreApplication (qt/PortRunHere.h). A job on
// several ports runs one child process per port, this program again with
// its options turned back into arguments and `--port P --json`, so an
// adapter's fault cannot touch another run; their events come back as JSON
// lines on their standard output and their standard error as notes
// (shell/Supervisor.h). Everything goes to one shell/Report.h, made for
// where the output goes (shell/ReportSetup.h); output that cannot be
// written is a lost result (shell/StandardOutput.h). Before any adapter is
// touched, an upgrade's file is read and checked once (shell/FileCheck.h,
// its SHA-256 by Qt), a profile is checked whole and a -o file tried
// (shell/ProfileOutput.h); a refusal stops everything. SIGINT and SIGTERM
// stop every run: each child hears the signal, closes its port and
// reports; the table then says which adapters are left erased. A child's
// trace (ISDNTA_TRACE) goes to the trace's file name with ".<port>" added.
//
// Interface:
//   runShell(args, argv0)   the command's exit status
#pragma once

#include <string>
#include <vector>

namespace isdnta::qt {

int runShell(const std::vector<std::string>& args, const char* argv0);

}  // namespace isdnta::qt
