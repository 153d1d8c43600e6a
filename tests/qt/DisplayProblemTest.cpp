// Why the window cannot open, told before Qt would abort: the platform, the
// Wayland and X displays as the environment names them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qt/ProgramInfo.h"

namespace isdnta::qt {
namespace {

// Feeds displayProblem a table of environments, arguments and existing paths, and checks only
// whether it reports a problem, not its words. All three inputs are faked, so the display of the
// machine running the test plays no part.
TEST(DisplayProblem, SaidOnlyWhereNoDisplayCanServe) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::set<std::string> paths;
        bool problem;
    };
    // The socket of local display 0. Both :0 and :0.1 are served by it, as the screen number does
    // not count, while :7 finds no socket of its own and is a problem.
    const std::string x0 = "/tmp/.X11-unix/X0";
    const Case cases[] = {
        {"nothing set", {}, {}, {}, true},
        {"empty DISPLAY", {{"DISPLAY", ""}}, {}, {}, true},
        {"local X served", {{"DISPLAY", ":0"}}, {}, {x0}, false},
        {"local X screen served", {{"DISPLAY", ":0.1"}}, {}, {x0}, false},
        {"local X nobody serves", {{"DISPLAY", ":7"}}, {}, {x0}, true},
        {"remote X", {{"DISPLAY", "host:0"}}, {}, {}, false},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, {}, false},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, {}, false},
        {"-platform vnc", {}, {"-platform", "vnc"}, {}, false},
        {"xcb named, no DISPLAY",
         {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}},
         {},
         {},
         true},
    };
    for (const Case& c : cases) {
        // Like getenv, gives null for an unset variable but a pointer to an empty string for one
        // set empty; the table has both for DISPLAY.
        const auto env = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        const auto exists = [&](const std::string& path) { return c.paths.contains(path); };
        EXPECT_EQ(displayProblem(c.args, env, exists).has_value(), c.problem) << c.name;
    }
}

}  // namespace
}  // namespace isdnta::qt
