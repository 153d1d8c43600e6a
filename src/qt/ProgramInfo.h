// ProgramInfo: --help and --version, answered before any window exists.
//
// How it works: infoRequest() looks for "--help" (or "-h") and "--version"
// among the arguments; the first one found wins. main() prints the text and
// ends with status 0 before it builds the QApplication, so neither needs a
// display. Every other argument is the form's parameter as before.
//
// Interface:
//   infoRequest(args)   the text to print, if one was asked for
//   helpText(), versionText()
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace isdnta::qt {

std::string helpText();
std::string versionText();
std::optional<std::string> infoRequest(const std::vector<std::string>& args);

}  // namespace isdnta::qt
