// An adapter's bytes on their way to the shell's output: on a terminal or a
// pipe nothing of them can steer it, and the JSON gives every byte back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Utf8.h"
#include "shell/Event.h"
#include "shell/Report.h"
#include "support/Steers.h"

namespace isdnta::shell {
namespace {

// Each hostile form once, with text kept as it is between them.
const std::string kHostile = std::string(
                                 "ISDN TA \x9b"
                                 "31m raw \xc2\x9b"
                                 "32m utf8 ") +
                             "\x1b[2J\x1b]0;t\x07 \x7f \x05 \xc0\xaf \xed\xa0\x80 \xe4\xb8 " +
                             "\x80 \xff \xe4\xb8\xad\xe6\x96\x87 \xc2\x85" + std::string(1, '\0') +
                             "end";

using test::steers;

Event identified(const std::string& port, const std::string& text) {
    Event e;
    e.port = port;
    e.event = "identified";
    e.text = text;
    e.adapter = true;
    return e;
}

TEST(ShellEscape, JsonIsTextAndGivesEveryByteBack) {
    const std::string cases[] = {
        kHostile,
        "\x9b",
        "\xc2\x9b",
        "\xe5\x8d\x87\xe7\xba\xa7 ISDN",
        "\xff\xfe",
        "\xed\xb2\x80\xf4\x90\x80\x80",
        std::string("\0\x01\x1f\x7f", 4),
    };
    for (const std::string& text : cases) {
        Event e = identified(
            "/dev/serial/by-id/usb-\x9b"
            "1m",
            text);
        e.event = "result";
        e.result = "done";
        e.oldVersion = text;
        e.newVersion = text + "\xc2\x9f";
        const std::string json = toJson(e);
        EXPECT_EQ(steers(json, false), "") << json;
        EXPECT_EQ(json.find('\n'), std::string::npos) << json;
        // Where the text is not UTF-8 its bytes come beside it, in hex.
        EXPECT_EQ(json.find("\"text_hex\":") != std::string::npos, !isUtf8(text)) << json;
        const auto back = fromJson(json);
        ASSERT_TRUE(back.has_value()) << json;
        EXPECT_EQ(*back, e) << json;
    }
    // C1 controls as JSON's own escapes: a reader gets the character.
    EXPECT_EQ(toJson(identified("COM1",
                                "a\xc2\x9b"
                                "b")),
              "{\"t\":0,\"port\":\"COM1\",\"event\":\"identified\",\"text\":\"a\\u009bb\","
              "\"adapter\":true}");
    // A raw byte: U+FFFD in the text, the byte in "text_hex".
    EXPECT_EQ(toJson(identified("COM1",
                                "a\x9b"
                                "b")),
              "{\"t\":0,\"port\":\"COM1\",\"event\":\"identified\",\"text\":\"a\xef\xbf\xbd"
              "b\",\"text_hex\":\"619b62\",\"adapter\":true}");
    // Good text is written as it always was.
    EXPECT_EQ(toJson(identified("COM1", "ISDN TA V2.23 \xe4\xb8\xad \"q\"\\")),
              "{\"t\":0,\"port\":\"COM1\",\"event\":\"identified\",\"text\":\"ISDN TA V2.23 "
              "\xe4\xb8\xad \\\"q\\\"\\\\\",\"adapter\":true}");
}

TEST(ShellEscape, BadHexOrEscapesAreRefused) {
    const char* const cases[] = {
        "{\"event\":\"open\",\"text_hex\":\"6\"}",   "{\"event\":\"open\",\"text_hex\":\"\"}",
        "{\"event\":\"open\",\"text_hex\":\"6g\"}",  "{\"event\":\"open\",\"text_hex\":\"6A\"}",
        "{\"event\":\"open\",\"text_hex\":61}",      "{\"event\":\"open\",\"text\":\"\\u00a0\"}",
        "{\"event\":\"open\",\"text\":\"\\ud800\"}",
    };
    for (const char* c : cases)
        EXPECT_FALSE(fromJson(c).has_value()) << c;
    const auto e = fromJson("{\"event\":\"open\",\"text\":\"\\u0085\\u001b\",\"old_hex\":\"9b\"}");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "\xc2\x85\x1b");
    EXPECT_EQ(e->oldVersion, "\x9b");
}

// Every place the report shows an adapter's line, in each style for a terminal.
TEST(ShellEscape, ReportShowsAnAdaptersBytesAsEscapes) {
    for (const auto style : {Report::Style::Plain, Report::Style::Live}) {
        const bool live = style == Report::Style::Live;
        std::vector<std::string> writes;
        Report report(
            style, [&](const std::string& s) { writes.push_back(s); },
            [] { return std::string("12:34:56"); });
        report.setWidth(1000);
        const std::string port =
            "/dev/pts/\x9b"
            "9";
        Event device;
        device.port = port;
        device.event = "device";
        device.text =
            "/dev/\xc2\x9b"
            "x";
        report.add(device);
        report.add(identified(port, kHostile));
        Event status = identified(port, kHostile + "\r\n" + kHostile);
        status.event = "status";
        report.add(status);
        report.note(port, kHostile);
        Event result = identified(port, kHostile);
        result.event = "result";
        result.result = "failed";
        result.code = 3;
        result.oldVersion = kHostile;
        result.newVersion = kHostile;
        report.add(result);
        writes.push_back(report.scanTable());
        writes.push_back(report.table());
        bool shown = false;
        for (const std::string& w : writes) {
            EXPECT_EQ(steers(w, live), "") << w;
            shown = shown || w.find(
                                 "ISDN TA \\x9b31m raw \\u009b32m utf8 \\x1b[2J\\x1b]0;t\\x07 "
                                 "\\x7f \\x05 \\xc0\\xaf \\xed\\xa0\\x80 \\xe4\\xb8 \\x80 \\xff "
                                 "\xe4\xb8\xad\xe6\x96\x87 \\u0085\\x00end") != std::string::npos;
        }
        EXPECT_TRUE(shown) << (live ? "live" : "plain");
        EXPECT_NE(report.table().find("/dev/pts/\\x9b9  /dev/\\u009bx  failed"), std::string::npos)
            << report.table();
    }
}

}  // namespace
}  // namespace isdnta::shell
