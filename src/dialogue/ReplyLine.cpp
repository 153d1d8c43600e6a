/*
 * One forward pass over the log picks out a command's answer, using a flag that stays set once the
 * command has been seen.
 */
#include "dialogue/ReplyLine.h"

namespace isdnta {

std::string findReplyLine(const std::vector<std::string>& lines, int start, std::string_view name) {
    const int n = static_cast<int>(lines.size());
    bool found = false;
    for (int i = start < 0 ? 0 : start; i <= n; ++i) {
        const std::string line = i < n ? lines[static_cast<std::size_t>(i)].substr(0, 80) : "";
        const std::string_view v = line;
        if (v.substr(0, name.size()) == name)
            found = true;
        // For "ATI0", the bare echo is skipped, while "ATI0 x" is longer and returned.
        if (found && !v.empty() && (v.substr(0, 2) != "AT" || v.size() > name.size()))
            return line;
    }
    return {};
}

}  // namespace isdnta
