// Answers: what the adapter said to each command of a settings walk, told
// apart by the echo that precedes it.
//
// How it works: the adapter echoes a command before it answers it, so the
// received text, cut into lines (a CR or LF ends one, empty lines drop
// out), falls into one stretch per command: from its echo to the next
// command's echo. The stretch holds the command's own answer, or nothing
// when the answer never came or came after the walk moved on, and sometimes
// lines that belong to other commands (late or repeated answers). A query's
// reply names its setting before "=" ("STBY=5" for ATSTBY?), so a line that
// names another query's setting is set aside wherever it lands. A line that
// names no setting of the walk is taken only while every stretch so far held
// exactly one final result, and its own stretch nothing else: once the
// stretches are out of step, such a line may be anyone's.
//
// Interface:
//   answersByEcho(received, commands)  one Answer per command, in order
//   replyName(command)                 the setting a query's reply names
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace isdnta {

struct Answer {
    bool echoed = false;              // the command's echo was found
    std::optional<std::string> line;  // its reply line, when one is surely its own
    bool ok = false;                  // an "OK" in its stretch
    bool error = false;               // an "ERROR" in its stretch
    bool operator==(const Answer&) const = default;
};

// "ATSPID0?" -> "SPID0", "AT&ZI1?" -> "ZI1", "ATP?" -> "P"; empty for a
// command that is no query or whose reply names nothing (ATI5).
std::string replyName(std::string_view command);

std::vector<Answer> answersByEcho(std::string_view received,
                                  const std::vector<std::string>& commands);

}  // namespace isdnta
