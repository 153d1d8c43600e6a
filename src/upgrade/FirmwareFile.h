// FirmwareFile: a firmware file's lines, as the transfer sends them.
//
// How it works: a line ends at a CR; an LF right after that CR belongs to the
// line end, an LF anywhere else is an ordinary character. A file that holds
// no CR at all (as most Linux tools write S-records) has its lines end at LF. A Ctrl-Z or the end
// of the file ends the last line and the file; nothing after a Ctrl-Z counts.
// The last line needs no line end, and a line end just before the end of the
// file (or a Ctrl-Z) starts no further line. An empty line is a line. A line
// keeps its bytes unchanged, however long it is.
//
// Interface:
//   firmwareLines(bytes)         the file's lines, without their line ends
//   readFirmware(system, path[, why])   the lines of a file, or nothing when
//                                it cannot be read or holds none (why: Empty)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/System.h"

namespace isdnta {

std::vector<std::string> firmwareLines(std::string_view bytes);

std::optional<std::vector<std::string>> readFirmware(const System& system, const std::string& path,
                                                     FileProblem* why = nullptr);

}  // namespace isdnta
