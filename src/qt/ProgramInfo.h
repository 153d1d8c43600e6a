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
//   displayProblem(args, env, exists)   why no window can open, if so
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace isdnta::qt {

std::string helpText();
std::string versionText();
std::optional<std::string> infoRequest(const std::vector<std::string>& args);

// Why the window cannot open, before Qt would abort on it: no platform
// named (QT_QPA_PLATFORM, -platform), no Wayland, and DISPLAY unset or a
// local X display nothing serves. `env` reads a variable (null: unset),
// `exists` a path.
std::optional<std::string> displayProblem(const std::vector<std::string>& args,
                                          const std::function<const char*(const char*)>& env,
                                          const std::function<bool(const std::string&)>& exists);

}  // namespace isdnta::qt
