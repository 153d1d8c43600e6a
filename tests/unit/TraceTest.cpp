// The trace's file: written line by line, and a file that takes no more
// (a full disk, a pipe whose reader went) said once on the error stream, the
// program going on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/Trace.h"
#include "platform/VirtualLoop.h"
#include "support/Fifo.h"
#include "support/FileText.h"

namespace isdnta {
namespace {

using test::fileText;

class TraceFile : public testing::Test {
  protected:
    void TearDown() override {
        for (std::FILE* f : {out, errors})
            if (f)
                std::fclose(f);
    }
    // One line of each kind.
    void writeEachKind(Trace& trace) {
        trace.line("\"note\":1");
        trace.dialog(DialogKind::Error, "box");
        trace.port(PortEvent::Rx, 1, "OK\r\n");
    }
    VirtualLoop loop;
    std::FILE* out = nullptr;
    std::FILE* errors = std::tmpfile();
};

TEST_F(TraceFile, AFileThatTakesTheLinesGetsThemAndNothingIsSaid) {
    out = std::tmpfile();
    ASSERT_TRUE(out && errors);
    Trace trace(loop, out, "trace.jsonl", errors);
    writeEachKind(trace);
    EXPECT_TRUE(trace.writing());
    EXPECT_EQ(fileText(out),
              "{\"t\":0,\"note\":1}\n"
              "{\"t\":0,\"dialog\":\"error\",\"text\":\"box\"}\n"
              "{\"t\":0,\"port\":\"COM1\",\"event\":\"rx\",\"bytes\":\"OK\\r\\n\"}\n");
    EXPECT_EQ(fileText(errors), "");
}

TEST_F(TraceFile, AFullDiskIsSaidOnceAndTheTraceStops) {
    out = std::fopen("/dev/full", "w");
    if (!out)
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(errors);
    Trace trace(loop, out, "/dev/full", errors);
    writeEachKind(trace);
    writeEachKind(trace);
    EXPECT_FALSE(trace.writing());
    EXPECT_EQ(fileText(errors),
              "isdnta: trace /dev/full not written (No space left on device); tracing stopped\n");
}

// `ISDNTA_TRACE=- isdnta 2>&1 | head`: the reader goes, the trace stops
// with one message and the program goes on.
TEST_F(TraceFile, AReaderThatWentIsSaidOnceAndTheTraceStops) {
    test::IgnoredSigpipe ignored;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    out = ::fdopen(fds[1], "w");
    ASSERT_TRUE(out && errors);
    Trace trace(loop, out, "stderr", errors);
    writeEachKind(trace);
    writeEachKind(trace);
    EXPECT_FALSE(trace.writing());
    EXPECT_EQ(fileText(errors),
              "isdnta: trace stderr not written (Broken pipe); tracing stopped\n");
    // While SIGPIPE is ignored: the unwritten line is tried again here.
    std::fclose(out);
    out = nullptr;
}

}  // namespace
}  // namespace isdnta
