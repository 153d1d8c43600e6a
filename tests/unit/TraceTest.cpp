// The trace's file: written line by line, and a file that takes no more
// (a full disk, a pipe whose reader went) said once on the error stream, the
// program going on; its strings valid JSON whatever bytes they hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/Utf8.h"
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

// Only whole, valid UTF-8 goes into the trace as it is; each byte of a form
// that only looks like it (overlong, surrogate, beyond U+10FFFF, cut short)
// is an escape, so no JSON reader refuses the line.
TEST(TraceJson, TextKeepsValidUtf8AndEscapesEveryOtherByte) {
    struct Case {
        const char* name;
        std::string in, json;
    };
    const Case cases[] = {
        {"ASCII and escapes", "OK\r\n\"q\"\\\t", "\"OK\\r\\n\\\"q\\\"\\\\\\t\""},
        {"controls", std::string("\0\x1b\x7f", 3), "\"\\u0000\\u001b\\u007f\""},
        {"Latin and CJK", "\xc3\xa9 \xe4\xb8\xad", "\"\xc3\xa9 \xe4\xb8\xad\""},
        {"highest code point", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        {"overlong", "\xc0\xaf\xe0\x80\xaf", "\"\\u00c0\\u00af\\u00e0\\u0080\\u00af\""},
        {"surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
        {"lead F5", "\xf5\x80", "\"\\u00f5\\u0080\""},
        {"cut short, then text", "\xe4\xb8x", "\"\\u00e4\\u00b8x\""},
        {"cut short at the end", "ok\xf0\x9f\x98", "\"ok\\u00f0\\u009f\\u0098\""},
        {"bad lead before a good one", "\xe4\xc3\xa9", "\"\\u00e4\xc3\xa9\""},
        {"raw CSI byte", "\x9b", "\"\\u009b\""},
    };
    for (const Case& c : cases) {
        const std::string json = jsonString(c.in);
        EXPECT_EQ(json, c.json) << c.name;
        EXPECT_TRUE(isUtf8(json)) << c.name;
    }
    // Bytes as bytes: every one above 0x7F an escape, valid UTF-8 or not.
    EXPECT_EQ(jsonString("\xc3\xa9\xff", true), "\"\\u00c3\\u00a9\\u00ff\"");
}

}  // namespace
}  // namespace isdnta
