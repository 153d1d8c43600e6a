// ReportSetup: the command's report (shell/Report.h) made for where its
// output goes.
//
// How it works: --json makes the report JSON lines on standard output (as
// the output, through shell/StandardOutput.h); otherwise a report on a
// terminal's standard error is the live block, redrawn at the terminal's
// width as it is resized, and anything else plain lines; progress then goes
// with the messages on stderr, so the table and the profile stay clean on
// stdout. A child's standard error goes to stderr as notes. The scan
// before --all's runs shows its live lines where the run's would and is
// quiet otherwise (a log gets the table alone). The final table fits a
// terminal's width; into a file or a pipe it takes COLUMNS where that is
// set, else no limit, so a log or a script gets every line whole. The wall
// clock is the local time, the run's clocks the steady one. POSIX only.
//
// Interface:
//   makeReport(options)     the command's report
//   makeScanReport(json)    --all's scan's report
//   tableWidth()            the final table's width; 0: none
#pragma once

#include <cstddef>
#include <memory>

#include "shell/Options.h"
#include "shell/Report.h"

namespace isdnta::shell {

std::unique_ptr<Report> makeReport(const Options& o);
std::unique_ptr<Report> makeScanReport(bool json);
std::size_t tableWidth();

}  // namespace isdnta::shell
