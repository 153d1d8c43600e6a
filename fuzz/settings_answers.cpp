// What a settings walk heard, fuzzed, told apart by echo: every command gets
// one answer; a reply line is a whole line of what was heard, after its
// command's echo, and names that query's setting or none the walk knows.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Require.h"
#include "settings/Answers.h"
#include "settings/Replies.h"

using namespace isdnta;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> kCommands = {
        "ATP?",    "ATSPID0?", "ATSPID1?", "AT&ZI0?", "AT&ZI1?", "AT&ZO0?",
        "AT&ZO1?", "ATSTBY?",  "ATCODEC?", "AT&N?",   "ATI5",    "ATI5"};
    const std::string_view heard(reinterpret_cast<const char*>(data), size);
    std::set<std::string> names;
    for (const std::string& c : kCommands)
        if (!replyName(c).empty())
            names.insert(replyName(c));

    const std::vector<Answer> answers = answersByEcho(heard, kCommands);
    require(answers.size() == kCommands.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        if (!a.echoed) {
            require(!a.line && !a.ok && !a.error);
            continue;
        }
        if (!a.line)
            continue;
        const std::string& line = *a.line;
        require(!line.empty());
        require(line.find_first_of("\r\n") == std::string::npos);
        require(heard.find(line) != std::string_view::npos);
        require(line != "OK" && line != "ERROR");
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            std::string name = line.substr(0, eq);
            while (!name.empty() && (name.back() == ' '))
                name.pop_back();
            const auto b = name.find_first_not_of(' ');
            name = b == std::string::npos ? "" : name.substr(b);
            require(name == replyName(kCommands[i]) || !names.contains(name));
        }
    }
    // What the fields take.
    const auto n = wholeNumber(heard);
    require(!n || (isDigits(heard) && *n >= 0));
    return 0;
}
