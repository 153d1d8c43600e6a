// A fuzzed settings profile file: problems name a line of it, a file that
// sets nothing is a problem, and what was read, written again with the
// fuzzed text as its header and notes, reads back the same with no problem.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "settings/Profile.h"
#include "settings/Replies.h"

using namespace isdnta;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

    const ParsedProfile read = parseProfile(text);
    for (const ProfileProblem& p : read.problems) {
        require(p.line >= 0 && p.line <= lines);
        require(!p.text.empty());
        for (const char c : p.text)
            require(c >= 0x20 && c < 0x7F);  // shown as it is in the window
    }
    const SettingsProfile& p = read.profile;
    if (p == SettingsProfile{}) {
        require(!read.problems.empty());
        return 0;
    }
    for (const auto* v : {&p.spid1, &p.spid2, &p.msn[0], &p.msn[1], &p.msn[2], &p.msn[3], &p.sad[0],
                          &p.sad[1], &p.sad[2], &p.sad[3]})
        require(!*v || isDigits(**v));

    const std::string header(text);
    const std::string written = writeProfile(p, {header}, {{"msn1", header}, {header, header}});
    const ParsedProfile back = parseProfile(written);
    require(back.problems.empty());
    require(back.profile == p);
    return 0;
}
