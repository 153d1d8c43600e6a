// The one way the program's lines reach the user: at once on stderr, whole
// lines from any thread, or into the sink a run installs for a while.
#include "platform/Say.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CapturedStderr.h"
#include "support/FileText.h"

namespace isdnta {
namespace {

// A missing line end is added, one already there is not doubled, and line ends inside the text
// stay. Empty text still makes a line.
TEST(Say, WritesWholeLinesToStderrAtOnce) {
    const struct {
        std::string said, written;
    } cases[] = {
        {"isdnta: COM3: no such port", "isdnta: COM3: no such port\n"},
        {"isdnta: one line\n", "isdnta: one line\n"},
        {"isdnta: bad option\nusage: isdnta ...\n", "isdnta: bad option\nusage: isdnta ...\n"},
        {"", "\n"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, read while it is still in place: the text must have arrived
        // without a later flush.
        test::CapturedStderr err;
        say(c.said);
        EXPECT_EQ(err.text(), c.written) << c.said;
    }
}

// Threads saying at once never share a line.
TEST(Say, LinesFromSeveralThreadsStayWhole) {
    test::CapturedStderr err;
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The long tail of x's gives a write in pieces room to be cut into by another thread.
            for (int i = 0; i < kLines; ++i)
                say("isdnta: thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                    std::string(100, 'x'));
        });
    // All threads must be done before the captured text is read.
    for (auto& t : threads)
        t.join();
    std::istringstream in(err.text());
    std::set<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        // A line broken into by another loses its start or its end.
        EXPECT_TRUE(l.starts_with("isdnta: thread ") && l.ends_with(std::string(100, 'x'))) << l;
        lines.insert(l);
    }
    // Two lines run together could still pass the check above, but they leave fewer than the 4 *
    // 200 = 800 different ones.
    EXPECT_EQ(lines.size(), std::size_t{kThreads * kLines});
}

TEST(Say, AnInstalledSinkHearsUntilItEnds) {
    test::CapturedStderr err;
    std::vector<std::string> outer, inner;
    {
        // The sink needs a name: an unnamed one would end at the semicolon, before anything is
        // said.
        const SayTo a([&outer](const std::string& s) { outer.push_back(s); });
        say("one");
        {
            const SayTo b([&inner](const std::string& s) { inner.push_back(s); });
            say("two");
        }
        // With the inner sink gone, the outer one hears again.
        say("three");
    }
    say("four");
    EXPECT_EQ(outer, (std::vector<std::string>{"one\n", "three\n"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"two\n"}));
    // Sinks take the lines in place of stderr, so only the one said after both ended is here.
    EXPECT_EQ(err.text(), "four\n");
}

// A file given for messages: stderr is said, another file written as it is.
TEST(Say, SayToSaysForStderrAndWritesAnyOtherFile) {
    std::vector<std::string> heard;
    // The sink shows that text for stderr goes the way of say, not straight to the stream.
    const SayTo sink([&heard](const std::string& s) { heard.push_back(s); });
    sayTo(stderr, "isdnta: trace t not written (No space left on device); tracing stopped");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    sayTo(file, "isdnta: session log l not written (write error); session log stopped");
    // Just one entry: the text for the other file passed the sink by.
    EXPECT_EQ(heard, (std::vector<std::string>{"isdnta: trace t not written (No space left on "
                                               "device); tracing stopped\n"}));
    EXPECT_EQ(test::fileText(file),
              "isdnta: session log l not written (write error); session log stopped\n");
    std::fclose(file);
}

}  // namespace
}  // namespace isdnta
