// ProfileOutput: the file `settings get -o FILE` writes the profile into.
//
// How it works: the profile holds subscriber numbers, so it is written
// whole or not at all, readable by its owner alone (platform/AtomicFile.h:
// a new temporary file beside it, renamed over it). A link is written
// through to its file (resolved first, so the link stays); what is no
// regular file is refused. Before the adapter is read the same place is
// tried (a temporary file made there and removed), so a file that cannot
// take the profile costs no run; a disk that fills up meanwhile is only
// found at the write. Each says why not in the shell's words.
//
// Interface:
//   profileTargetProblem(path)     why a profile could not go there, or nothing
//   writeProfileFile(path, text)   why it was not written, or nothing
#pragma once

#include <optional>
#include <string>

namespace isdnta::shell {

std::optional<std::string> profileTargetProblem(const std::string& path);
std::optional<std::string> writeProfileFile(const std::string& path, const std::string& text);

}  // namespace isdnta::shell
