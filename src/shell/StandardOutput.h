// StandardOutput: the command's standard output, whose loss is a lost
// result, not success.
//
// How it works: everything the command prints as its output (the table,
// the profile, JSON events) goes through writeOut(), which keeps the first
// write error; withOutput() then turns the command's exit status into
// kOutputLost, said once on stderr. A standard output that is not open at
// the start must not become whatever the program opens next (a port, a
// trace): holdClosedStdout() puts /dev/null in its place and counts what
// would have gone there as lost. POSIX only: no Qt, no form.
//
// Interface:
//   kOutputLost          the exit status of an output that was lost
//   holdClosedStdout()   at the start, before anything is opened
//   writeOut(text)       onto standard output; a failure is remembered
//   withOutput(code)     code, or kOutputLost (said on stderr) after a failure
#pragma once

#include <string>

namespace isdnta::shell {

constexpr int kOutputLost = 7;

void holdClosedStdout();
void writeOut(const std::string& s);
int withOutput(int code);

}  // namespace isdnta::shell
