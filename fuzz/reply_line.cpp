// The reply-line search over fuzzed log lines (split at LF), a fuzzed start
// line and command name: the reply is at most 80 characters and, when there
// is one, the start of a line at or after the start.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Require.h"
#include "dialogue/ReplyLine.h"

using namespace isdnta;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int start = in.ConsumeIntegralInRange<int>(-3, 40);
    const std::string name = in.ConsumeRandomLengthString(20);
    std::vector<std::string> lines;
    const std::string rest = in.ConsumeRemainingBytesAsString();
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t lf = std::min(rest.find('\n', at), rest.size());
        lines.push_back(rest.substr(at, lf - at));
        at = lf + 1;
    }
    const std::string reply = findReplyLine(lines, start, name);
    require(reply.size() <= 80);
    if (!reply.empty()) {
        bool fromLine = false;
        for (std::size_t i = start < 0 ? 0 : start; i < lines.size(); ++i)
            fromLine = fromLine || lines[i].compare(0, reply.size(), reply) == 0;
        require(fromLine);
    }
    return 0;
}
