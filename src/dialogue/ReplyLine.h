// ReplyLine: finding a command's reply among the log's lines.
//
// How it works: the lines before the first one that begins with the command
// are passed over; after it, empty lines and lines that begin with "AT" and
// are no longer than the command (echoes of short commands) are passed over
// too. The first other line is the reply, cut to 80 characters. The index one
// past the last line reads as an empty line, so a missing reply is empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace isdnta {

std::string findReplyLine(const std::vector<std::string>& lines, int start, std::string_view name);

}  // namespace isdnta
