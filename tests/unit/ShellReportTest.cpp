// The shell commands' events as JSON lines, and the report made of them:
// the live block, the plain lines, the final table and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <thread>

#include "platform/Say.h"
#include "shell/Event.h"
#include "shell/Report.h"

namespace isdnta::shell {
namespace {

// Feeds hand-built Event values to the JSON conversion and to a Report, then compares what comes
// out with exact text. ev() makes the bare event, and line() and result() build on it, so a test
// names only the fields it cares about. The ShellReport tests share a fixture whose make() must
// come first: it hands the report a writer that both records each write and plays it onto a small
// terminal model. Plain and JSON output is judged from the recorded writes, live output mainly
// from what is left on the screen. The clock text is fixed and the ticking clock is moved by hand,
// so nothing depends on real time.
Event ev(std::string port, std::string event, std::string text = {}) {
    Event e;
    e.port = std::move(port);
    e.event = std::move(event);
    e.text = std::move(text);
    return e;
}

// Here i is the line reached and n the total. t is the run's time in milliseconds: the live clock
// shows 1400 as 0:01.
Event line(std::string port, int i, int n, long long t = 0) {
    Event e = ev(std::move(port), "line");
    e.line = i;
    e.lines = n;
    e.t = t;
    return e;
}

Event result(std::string port, std::string word, int code, std::string text = {},
             bool erased = false) {
    Event e = ev(std::move(port), "result", std::move(text));
    e.result = std::move(word);
    e.code = code;
    e.erased = erased;
    return e;
}

// The lead byte gives the length, and the bytes after it must be continuation bytes (10xxxxxx).
// For E5 8D 87, E5 >> 4 is 14, so n is 3; 8D and 87 both mask to 80, and the scan moves on by 3.
// An empty string is valid.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        // n is 0 for a byte that can't start a character, such as a stray 80 or FF. The length
        // test must come before the inner loop, which reads up to s[i + n - 1].
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

TEST(ShellReportEvent, EveryFieldSurvivesItsJsonLine) {
    static constexpr char kControls[] = "nul\0and\x01\x1f\x7f";
    Event full = result("/dev/serial/by-id/usb-\"hub\" port\\1", "device gone", 5,
                        "Device lost at line 4/10\r\nupgrade it again", true);
    full.t = 1234567;
    full.kind = "error";
    full.line = 4;
    full.lines = 10;
    full.adapter = true;
    full.oldVersion = "ISDN TA V2.23";
    full.newVersion = "ISDN TA V2.24";
    full.ms = 5'000'000'000LL;  // beyond an int
    Event bytes = ev("COM1", "identified", "\xff\xfe not UTF-8 \x80\xc3(");
    bytes.adapter = false;
    Event profile = ev("COM1", "profile", "# isdnta settings profile\n[settings]\nspid1 = 1\n");
    profile.settings = {{"switch_type", "6 Euro ISDN"}, {"spid1", "say \"1\"\\\r"}, {"sad4", ""}};
    Event step = ev("COM1", "step", "ATUPG");
    step.step = "erase";
    step.left = 72400;
    Event ranOut = ev("COM1", "clock");
    ranOut.left = 0;  // none left is still said
    const Event cases[] = {
        full,
        result("COM1", "done", 0),  // code 0 is still said
        line("COM2", 1, 1, 0),
        ev("COM3", "dialog", "say \"Y\"\tor \\N\r"),
        bytes,
        ev("COM4", "status", "\xe5\x8d\x87\xe7\xba\xa7\xe5\xae\x8c\xe6\x88\x90"),  // Chinese
        ev("COM5", "status", std::string(kControls, sizeof kControls - 1)),
        ev("", "open"),
        profile,
        step,
        ranOut,
    };
    for (const Event& e : cases) {
        const std::string json = toJson(e);
        // One line, and text a JSON reader takes.
        EXPECT_EQ(json.find_first_of("\r\n"), std::string::npos) << json;
        EXPECT_TRUE(validUtf8(json)) << json;
        const auto back = fromJson(json + "\n");
        ASSERT_TRUE(back.has_value()) << json;
        EXPECT_EQ(*back, e) << json;
    }
    EXPECT_NE(toJson(cases[1]).find("\"code\":0"), std::string::npos);
    // The settings as an object a script can index, the file text kept beside it.
    EXPECT_TRUE(toJson(profile).ends_with(
        ",\"settings\":{\"switch_type\":\"6 Euro ISDN\",\"spid1\":\"say \\\"1\\\"\\\\\\r\","
        "\"sad4\":\"\"}}"))
        << toJson(profile);
    EXPECT_NE(toJson(profile).find("\"text\":\"# isdnta settings profile"), std::string::npos);
}

TEST(ShellReportEvent, MalformedLinesAreRefused) {
    const char* const cases[] = {
        "",
        "{}",
        "{\"t\":5}",
        "[\"event\",\"open\"]",
        "{\"event\":\"open\"",
        "{\"event\":\"open\"}x",
        "{\"event\":\"open\"}{\"event\":\"open\"}",
        "{\"event\":\"open\",}",
        "{,\"event\":\"open\"}",
        "{\"event\":\"open\" \"t\":1}",
        "{event:\"open\"}",
        "{\"event\":open}",
        "{\"event\":\"open\",\"t\":1.5}",
        "{\"event\":\"open\",\"t\":-}",
        "{\"event\":\"open\",\"t\":99999999999999999999999}",
        "{\"event\":\"line\",\"line\":4294967296}",
        "{\"event\":\"open\",\"adapter\":tru}",
        "{\"event\":\"open\",\"adapter\":null}",
        "{\"event\":\"open\",\"x\":{}}",
        "{\"event\":\"open\",\"x\":[1]}",
        "{\"event\":\"open\",\"text\":\"a\\qb\"}",
        "{\"event\":\"open\",\"text\":\"\\u12\"}",
        "{\"event\":\"open\",\"text\":\"\\u0100\"}",
        "{\"event\":\"open\",\"text\":\"tab\there\"}",
        "{\"event\":\"open\",\"text\":\"cut\\",
        // A known key of the wrong kind: a child never writes one.
        "{\"event\":\"result\",\"result\":\"device gone\",\"code\":\"5\"}",
        "{\"event\":\"identified\",\"adapter\":1}",
        "{\"event\":\"status\",\"text\":5}",
        "{\"event\":\"step\",\"step\":1}",
        "{\"event\":\"clock\",\"left\":\"1:05\"}",
        "{\"event\":\"clock\",\"left\":-1}",
        "{\"event\":true}",
        // "settings" is one flat object of profile keys and strings, nothing else.
        "{\"event\":\"profile\",\"settings\":\"spid1=1\"}",
        "{\"event\":\"profile\",\"settings\":{}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":1}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":true}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":{\"a\":\"b\"}}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":[\"1\"]}}",
        "{\"event\":\"profile\",\"settings\":{\"country\":\"x\"}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":\"1\",\"spid1\":\"2\"}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":\"1\",}}",
        "{\"event\":\"profile\",\"settings\":{,\"spid1\":\"1\"}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\" \"1\"}}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":\"1\"}",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":\"1\"",
        "{\"event\":\"profile\",\"settings\":{\"spid1\":\"1\"},\"settings\":{\"spid2\":\"2\"}}",
        "{\"event\":\"profile\",\"other\":{\"spid1\":\"1\"}}",
    };
    for (const char* c : cases)
        EXPECT_FALSE(fromJson(c).has_value()) << c;
}

// A terminal as far as the live block uses one: text, new lines, the
// cursor moved up to a line's start, a line or the screen's rest erased.
struct Screen {
    // Starts with one empty line so that row 0 exists before anything is written.
    std::vector<std::string> lines{""};
    // Both count from 0. col counts bytes, not characters, so a three-byte Chinese character moves
    // it by 3.
    std::size_t row = 0, col = 0;
    // Returns void because the ASSERT macros need that. A failed one ends this call only, and the
    // calling test goes on with the screen as it stands.
    void write(const std::string& s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\n') {
                // A new line also goes back to column 0, so the report needs no CR before it.
                ++row;
                col = 0;
            } else if (s[i] == '\x1b') {
                ASSERT_LT(i + 1, s.size());
                ASSERT_EQ(s[i + 1], '[');
                // Reads ESC [ digits letter. For "\x1b[2F", n becomes 2 and j stops at the F;
                // without digits n stays 0.
                std::size_t j = i + 2;
                std::size_t n = 0;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                    n = n * 10 + static_cast<std::size_t>(s[j++] - '0');
                ASSERT_LT(j, s.size());
                if (s[j] == 'F') {
                    // A real terminal would stop at the top row without a word. Here going too far
                    // up fails the test, and the check also keeps the unsigned row from wrapping
                    // below 0.
                    ASSERT_LE(n, row) << "moved above the screen";
                    row -= n;
                    col = 0;
                } else if (s[j] == 'K') {
                    // The whole line goes, whatever the number, which is what the report's
                    // "\x1b[2K" asks for. The cursor's column stays where it was.
                    at().clear();
                } else if (s[j] == 'J') {
                    // Cuts the line at the cursor and drops the rows below. The min matters when
                    // the cursor stands past the end of the text: resizing to col would then
                    // lengthen the line instead of cutting it.
                    at().resize(std::min(col, at().size()));
                    lines.resize(row + 1);
                } else {
                    FAIL() << "sequence " << s.substr(i, j - i + 1);
                }
                // Leaves i on the sequence's last letter; the loop's own step then goes past it.
                i = j;
            } else {
                // Text replaces what is under the cursor and leaves the rest of the line alone. If
                // a longer old line is redrawn shorter without being erased, its tail stays
                // visible and the tests see it. A cursor beyond the end of the text gets blanks in
                // between.
                std::string& l = at();
                if (l.size() < col)
                    l.resize(col, ' ');
                if (col < l.size())
                    l[col] = s[i];
                else
                    l += s[i];
                ++col;
            }
        }
    }
    // Adds rows on demand, since a new line only moves row and may leave it past the last stored
    // line.
    std::string& at() {
        if (lines.size() <= row)
            lines.resize(row + 1);
        return lines[row];
    }
    // The lines with text, top down.
    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (!l.empty())
                out.push_back(l);
        return out;
    }
};

class ShellReport : public testing::Test {
  protected:
    void make(Report::Style style) {
        writes.clear();
        screen = Screen{};
        report = std::make_unique<Report>(
            style,
            [this](const std::string& s) {
                writes.push_back(s);
                screen.write(s);
            },
            [] { return std::string("12:34:56"); });
    }
    std::unique_ptr<Report> report;
    std::vector<std::string> writes;
    Screen screen;
};

TEST_F(ShellReport, TableSaysEachResultAndWhyTheFailedOnesFailed) {
    make(Report::Style::Plain);
    report->add(ev("COM1", "device", "/dev/ttyUSB0"));
    report->add(ev("COM2", "device", "/dev/ttyUSB1"));
    Event done = result("COM1", "done", 0, "Thank you");
    done.oldVersion = "ISDN TA V2.23";
    done.newVersion = "ISDN TA V2.24";
    // 65 seconds, shown as 1:05 in the table.
    done.ms = 65000;
    report->add(ev("COM2", "step", "SEND3"));
    report->add(ev("COM4", "step", "ATUPG"));  // no result: no row
    report->add(done);
    Event gone = result("COM2", "device gone", 5, "Device lost\rat line 4/10", true);
    gone.oldVersion = "ISDN TA V2.22";
    // 3,725 seconds are 1 hour, 2 minutes and 5 seconds, so this row ends in 1:02:05: hours appear
    // only when there are some.
    gone.ms = 3'725'000;
    report->add(gone);
    report->add(ev("COM3", "device", "/dev/ttyACM0"));
    Event failed = result("COM3", "failed", 1, "stopped at step ATUPG");
    failed.oldVersion = "ISDN TA V2.23";
    report->add(failed);

    const std::string table = report->table();
    std::vector<std::string> rows;
    // Splits the table into lines. The ASSERT requires the last line to end in a newline too, and
    // stops the loop if one is missing.
    for (std::size_t at = 0; at < table.size();) {
        const std::size_t nl = table.find('\n', at);
        ASSERT_NE(nl, std::string::npos) << table;
        rows.push_back(table.substr(at, nl - at));
        at = nl + 1;
    }
    // One heading, a row each for COM1, COM2 and COM3, then three lines of reasons: two for COM2,
    // which was left erased, and one for COM3. COM4 adds none.
    ASSERT_EQ(rows.size(), 1u + 3u + 3u) << table;
    // Each column starts where its heading does.
    const std::string& head = rows[0];
    for (const char* column : {"DEVICE", "RESULT", "OLD", "NEW", "TIME"}) {
        const std::size_t x = head.find(column);
        ASSERT_NE(x, std::string::npos) << column;
        // Only the upgraded one has a new version.
        for (std::size_t r = 1; r <= (std::string(column) == "NEW" ? 1u : 3u); ++r) {
            ASSERT_GT(rows[r].size(), x) << rows[r];
            EXPECT_NE(rows[r][x], ' ') << column << ": " << rows[r];
            EXPECT_EQ(rows[r][x - 1], ' ') << column << ": " << rows[r];
        }
    }
    EXPECT_TRUE(rows[1].starts_with("COM1  /dev/ttyUSB0  done")) << rows[1];
    EXPECT_NE(rows[1].find("ISDN TA V2.23  ISDN TA V2.24  1:05"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("device gone (left erased)"), std::string::npos) << rows[2];
    EXPECT_TRUE(rows[2].ends_with("1:02:05")) << rows[2];
    EXPECT_EQ(rows[3].find("erased"), std::string::npos) << rows[3];
    // Then why, for each that failed, in table order; the erased one says what to do.
    EXPECT_EQ(rows[4], "COM2: device gone: Device lost; at line 4/10");
    EXPECT_TRUE(rows[5].starts_with("COM2: ") &&
                rows[5].find("upgrade it again") != std::string::npos)
        << rows[5];
    EXPECT_EQ(rows[6], "COM3: failed: stopped at step ATUPG");
}

// An upgrade gone on without a copy of the settings: the profile read first
// stands under the table whole, as a file to give back; every line of it.
TEST_F(ShellReport, TheProfileReadBeforeStandsUnderTheTable) {
    make(Report::Style::Plain);
    const std::string profile = "# isdnta settings profile\n[settings]\nspid1 = 0123\n";
    report->add(ev("COM1", "settings", "changed by the upgrade: spid1 \"0123\" -> \"\""));
    report->add(ev("COM1", "before", profile));
    report->add(result("COM1", "not verified", 6, "upgraded, but ..."));
    report->add(ev("COM2", "settings", "settings kept"));
    report->add(result("COM2", "done", 0, "Thank you"));
    const std::string table = report->table();
    const std::string tail = "COM1: the settings as read before the upgrade:\n" + profile;
    EXPECT_TRUE(table.ends_with(tail)) << table;
    EXPECT_EQ(table.find("COM2: the settings as read"), std::string::npos) << table;
    // The progress lines leave it to the table.
    for (const std::string& w : writes)
        EXPECT_EQ(w.find("[settings]"), std::string::npos) << w;
}

TEST_F(ShellReport, ExitCodeIsTheFirstFailedRowsInTableOrder) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        int want;
    };
    // The first two cases have no result at all and get the fallback 99 passed to exitCode(). In
    // "first failed" the codes are 0, 5 and 1 in row order, and 5 wins for being first, not for
    // being largest. A row without a result neither fails the run nor brings the fallback back
    // when another row is done.
    const Case cases[] = {
        {"nothing", {}, 99},
        {"no result", {ev("COM1", "step", "ATUPG")}, 99},
        {"all done", {result("COM1", "done", 0), result("COM2", "done", 0)}, 0},
        {"one without a result", {ev("COM1", "step", "Y"), result("COM2", "done", 0)}, 0},
        {"first failed",
         {result("COM1", "done", 0), result("COM2", "device gone", 5), result("COM3", "failed", 1)},
         5},
        // COM1 was heard first: its row comes first, though its result came last.
        {"table order",
         {ev("COM1", "step", "ATUPG"), result("COM2", "failed", 1),
          result("COM1", "interrupted", 130)},
         130},
    };
    for (const Case& c : cases) {
        make(Report::Style::Plain);
        for (const Event& e : c.events)
            report->add(e);
        EXPECT_EQ(report->exitCode(99), c.want) << c.name;
    }
}

// Several ports without permission: each says why once, though its
// "unopened" and its result both carry the reason.
TEST_F(ShellReport, PlainSaysWhyAPortDidNotOpenOnce) {
    make(Report::Style::Plain);
    const std::string why1 = "COM1 (/dev/ttyS0): no permission to use this device.\rAdd your user";
    const std::string why2 = "COM2 (/dev/ttyS1): no permission to use this device.\rAdd your user";
    // The same text goes into both events, which is what lets the report leave it out of the
    // second line.
    for (const auto& [port, why] : {std::pair{"COM1", why1}, std::pair{"COM2", why2}}) {
        report->add(ev(port, "unopened", why));
        report->add(result(port, "not opened", 8, why));
    }
    // A result whose words are not the reason already given still says them.
    report->add(ev("COM3", "unopened", "no device on COM3"));
    report->add(result("COM3", "not opened", 8, "interrupted meanwhile"));
    // Comparing the whole list pins the number and order of writes as well as their words: one
    // write for each event, each ending in a newline.
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "12:34:56 COM1 not opened: " + oneLine(why1) + "\n",
                          "12:34:56 COM1 not opened\n",
                          "12:34:56 COM2 not opened: " + oneLine(why2) + "\n",
                          "12:34:56 COM2 not opened\n",
                          "12:34:56 COM3 not opened: no device on COM3\n",
                          "12:34:56 COM3 not opened: interrupted meanwhile\n",
                      }));
    // The table keeps the reason: it is read apart from the lines.
    EXPECT_NE(report->table().find("COM1: not opened: " + oneLine(why1)), std::string::npos);
}

// The scan table's OPENED column says yes or no; why a port did not open,
// a sentence with its advice, goes under the table, once a port.
TEST_F(ShellReport, TheScanTableSaysWhyUnderIt) {
    make(Report::Style::Plain);
    const std::string why =
        "COM2 (/dev/ttyS1): no permission to use this device, and no group may use it (owner "
        "root, group root, mode 0600), so joining a group cannot help.";
    report->add(ev("COM1", "device", "/dev/ttyS0"));
    report->add(ev("COM1", "open"));
    report->add(ev("COM1", "identified", "ISDN TA shell 1.00"));
    report->add(result("COM1", "done", 0));
    report->add(ev("COM2", "device", "/dev/ttyS1"));
    report->add(ev("COM2", "unopened", why));
    report->add(result("COM2", "not opened", 8, why));
    report->add(ev("COM3", "device", "/dev/ttyS2"));
    report->add(result("COM3", "not opened", 8));
    EXPECT_EQ(report->scanTable(),
              "PORT  DEVICE      OPENED  IDENTIFICATION\n"
              "COM1  /dev/ttyS0  yes     ISDN TA shell 1.00\n"
              "COM2  /dev/ttyS1  no\n"
              "COM3  /dev/ttyS2  no\n"
              "COM2: not opened: " +
                  why + "\n");
}

TEST_F(ShellReport, PlainLinesCarryTheClockAndPortAndEachTenthOnce) {
    make(Report::Style::Plain);
    report->add(ev("COM2", "step", "ATUPG"));
    report->add(ev("COM2", "status", "Erasing\r\nflash"));
    report->add(ev("COM2", "step", "SEND3"));
    // As a run tells it: each new percent of 1,234 lines.
    const int n = 1234;
    int percent = -1;
    // Sends an event only when the whole percent changes: i = 1 gives 0, i = 13 gives 1, i = 124
    // gives 10. That makes 101 events for 0 to 100, from which the report should print eleven.
    for (int i = 1; i <= n; ++i)
        if (const int p = 100 * i / n; p != percent) {
            percent = p;
            report->add(line("COM2", i, n, i * 4));
        }
    report->add(result("COM2", "done", 0));
    std::vector<std::string> lineLines;
    for (const std::string& w : writes) {
        EXPECT_TRUE(w.starts_with("12:34:56 COM2 ")) << w;
        EXPECT_TRUE(w.ends_with("\n")) << w;
        EXPECT_EQ(w.find_first_of("\r\x1b"), std::string::npos) << w;
        // Keeps what follows the fixed prefix, such as "124/1234 10%" and its newline, so the
        // number read below starts at the first character.
        if (w.find(" line ") != std::string::npos)
            lineLines.push_back(w.substr(std::string("12:34:56 COM2 line ").size()));
    }
    // 0%, 10%, ... 100%: eleven, each tenth once.
    ASSERT_EQ(lineLines.size(), 11u);
    for (std::size_t k = 0; k < lineLines.size(); ++k) {
        const std::size_t slash = lineLines[k].find('/');
        const int i = std::stoi(lineLines[k].substr(0, slash));
        // The line printed for tenth k must be one that lies in that tenth: 10 * 124 / 1234 is 1,
        // so 124 belongs to the second entry.
        EXPECT_EQ(10 * i / n, static_cast<int>(k)) << lineLines[k];
    }
    EXPECT_EQ(lineLines.back(), "1234/1234 100%\n");
    // The CR LF inside the status becomes one "; ", not two, and the event stays on one line.
    EXPECT_NE(std::find(writes.begin(), writes.end(), "12:34:56 COM2 Erasing; flash\n"),
              writes.end());
}

TEST_F(ShellReport, LiveBlockRedrawsInPlaceWithinTheWidth) {
    make(Report::Style::Live);
    report->setWidth(40);
    const std::string chinese = "\xe5\x8d\x87\xe7\xba\xa7\xe5\xae\x8c\xe6\x88\x90";
    report->add(ev("COM1", "step", "ATUPG"));
    EXPECT_TRUE(writes.back().starts_with("\x1b[2KCOM1"))
        << writes.back();  // nothing to go back over
    report->add(ev("/dev/serial/by-id/usb-FTDI_quad_serial_adapter_port_2", "step", "ATUPG"));
    EXPECT_TRUE(writes.back().starts_with("\x1b[1F")) << writes.back();
    report->add(ev("COM1", "status", "x" + chinese + chinese + chinese + chinese));
    EXPECT_TRUE(writes.back().starts_with("\x1b[2F")) << writes.back();
    report->add(ev("COM1", "step", "SEND3"));
    for (int i = 1; i <= 300; i += 7)
        report->add(line("COM1", i, 300, 20000 + i * 4));
    report->add(ev("COM3", "status", std::string(200, 'x')));
    const auto screenText = screen.text();
    ASSERT_EQ(screenText.size(), 3u);
    EXPECT_TRUE(screenText[0].starts_with("COM1  SEND3  line 295/300")) << screenText[0];
    // A long name gives way in its middle: its folder and its end stay.
    EXPECT_TRUE(screenText[1].starts_with("/dev/s") &&
                screenText[1].find("port_2  ATUPG  0:00") != std::string::npos)
        << screenText[1];
    EXPECT_TRUE(screenText[2].starts_with("COM3  xxx")) << screenText[2];
    for (const std::string& w : writes) {
        std::string plain;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '\x1b')
                i = w.find_first_of("FKJ", i);
            else if (w[i] == '\n') {
                EXPECT_LT(displayWidth(plain), 40u) << plain;
                EXPECT_TRUE(validUtf8(plain)) << plain;
                plain.clear();
            } else
                plain += w[i];
        }
        EXPECT_EQ(plain, "");  // every line ended
    }
}

// Between events each second's tick moves both clocks on from the last one
// heard: the time gone up, the time left down, as the run told it last.
TEST_F(ShellReport, LiveClocksGoOnBetweenEvents) {
    make(Report::Style::Live);
    // Stands in for the monotonic clock, in milliseconds. The report reads it through the
    // reference, so adding 1000 is one second passing.
    long long mono = 50000;
    report->setMonotonic([&] { return mono; });
    Event erase = ev("COM1", "step", "Y");
    erase.step = "erase";
    erase.t = 1400;
    erase.left = 59000;
    report->add(erase);
    // Brings a new text but no times; the clocks must keep the values from the erase event.
    report->add(ev("COM1", "status", "Erasing ......."));
    EXPECT_EQ(screen.text()[0],
              "COM1  erase  Erasing .......  0:01  0:59 left, keep the adapter on");
    for (int s = 1; s <= 12; ++s) {
        mono += 1000;
        ASSERT_TRUE(report->ticking());
        report->tick();
        // The expected times count from that event: after 12 ticks, 13,400 ms gone is 0:13 and
        // 47,000 ms left is 0:47.
        EXPECT_EQ(screen.text()[0], "COM1  erase  Erasing .......  " + duration(1400 + s * 1000) +
                                        "  " + duration(59000 - s * 1000) +
                                        " left, keep the adapter on")
            << s;
    }
    // The plan moved: the count goes on from what the run says now.
    Event moved = ev("COM1", "clock");
    // 13,400 ms is where the ticking had got to, so only the time left jumps. One second later the
    // row reads 14,400 ms as 0:14 and 69,000 ms as 1:09.
    moved.t = 13400;
    moved.left = 70000;
    report->add(moved);
    mono += 1000;
    report->tick();
    EXPECT_TRUE(screen.text()[0].ends_with("0:14  1:09 left, keep the adapter on"))
        << screen.text()[0];
    report->add(result("COM1", "done", 0));
    // With the only port finished no clock is left to move, and a further tick must write nothing
    // at all.
    EXPECT_FALSE(report->ticking());
    const auto before = writes.size();
    report->tick();
    EXPECT_EQ(writes.size(), before);
}

TEST_F(ShellReport, NoteGoesAboveTheLiveBlockAndKeepsIt) {
    make(Report::Style::Live);
    report->add(ev("COM1", "step", "ATUPG"));
    report->add(ev("COM2", "step", "Y"));
    // The port becomes a "COM2: " prefix and the line break becomes "; ", so the note takes one
    // row. The note for an empty port below gets no prefix.
    report->note("COM2", "isdnta: trace file not written\r\n(disk full)");
    report->add(line("COM1", 5, 10, 1000));
    report->note("", "second note");
    report->add(ev("COM2", "step", "SEND3"));
    const auto text = screen.text();
    // Two notes and two ports. More rows would mean that a redraw left an old copy of the block
    // behind.
    ASSERT_EQ(text.size(), 4u) << testing::PrintToString(text);
    EXPECT_EQ(text[0], "COM2: isdnta: trace file not written; (disk full)");
    EXPECT_EQ(text[1], "second note");
    EXPECT_TRUE(text[2].starts_with("COM1  ATUPG  line 5/10")) << text[2];
    EXPECT_TRUE(text[3].starts_with("COM2  SEND3")) << text[3];
    // The table after finish() goes below the block, which stays.
    report->finish();
    // Written straight to the screen, as a caller would print after the report. If finish() left
    // the cursor inside the block, this would overwrite a row and the count would stay at 4.
    screen.write("PORT\n");
    EXPECT_EQ(screen.text().size(), 5u);
    EXPECT_EQ(screen.text().back(), "PORT");
}

// A one-port run's drivers say their lines from their worker threads while
// the main thread redraws the block: each line stands whole above the block
// and no redraw writes over it.
TEST_F(ShellReport, LinesSaidFromAnotherThreadStandWholeAboveTheLiveBlock) {
    make(Report::Style::Live);
    report->setWidth(60);
    long long now = 0;
    report->setMonotonic([&now] { return now; });
    report->add(ev("COM1", "step", "SEND3"));
    const SayTo above([this](const std::string& lines) { report->say(lines); });
    constexpr int kLines = 40;
    constexpr int kEvents = 400;
    const auto said = [](int i) {
        return "isdnta: /dev/ttyUSB0: the device hung up or was unplugged; port closed " +
               std::to_string(i);
    };
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) {
            say(said(i));
            std::this_thread::yield();
        }
    });
    for (int i = 1; i <= kEvents; ++i) {
        report->add(line("COM1", i, kEvents, i));
        report->tick();
    }
    worker.join();
    const auto text = screen.text();
    ASSERT_EQ(text.size(), kLines + 1u) << testing::PrintToString(text);
    for (int i = 0; i < kLines; ++i)
        EXPECT_EQ(text[static_cast<std::size_t>(i)], said(i));
    EXPECT_TRUE(text.back().starts_with("COM1  SEND3  line 400/400  100%")) << text.back();
}

// Without live lines a said line goes where the notes go, as it is.
TEST_F(ShellReport, ALineSaidWithoutLiveLinesGoesToTheNotesAsItIs) {
    for (const auto style : {Report::Style::Plain, Report::Style::Json}) {
        make(style);
        std::string notes;
        report->setNoteWriter([&notes](const std::string& s) { notes += s; });
        report->add(ev("COM1", "step", "SEND3"));
        const auto before = writes.size();
        report->say("isdnta: tcp://box:2001: the server closed the connection; port closed\n");
        EXPECT_EQ(notes, "isdnta: tcp://box:2001: the server closed the connection; port closed\n");
        EXPECT_EQ(writes.size(), before);
    }
}

TEST_F(ShellReport, JsonStyleWritesEventsAndSendsNotesApart) {
    make(Report::Style::Json);
    std::vector<std::string> notes;
    report->setNoteWriter([&](const std::string& s) { notes.push_back(s); });
    const Event e = line("COM1", 3, 10, 77);
    report->add(e);
    report->note("COM1", "a child's complaint");
    // A line that names its port already names it once.
    const std::string url = "rfc2217://127.0.0.1:2001";
    report->note(url, "isdnta: " + url + ": the server closed the connection; port closed");
    report->note(url, "isdnta: cannot open " + url + ": Connection refused");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], toJson(e) + "\n");
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "COM1: a child's complaint\n",
                         "isdnta: " + url + ": the server closed the connection; port closed\n",
                         "isdnta: cannot open " + url + ": Connection refused\n"}));
}

// A worker and its parent both tell the port's device: a script reads it once.
TEST_F(ShellReport, EachPortsDeviceIsToldOnce) {
    make(Report::Style::Json);
    report->add(ev("COM1", "device", "/dev/ttyUSB0"));
    report->add(ev("COM2", "device", "/dev/ttyUSB1"));
    // The repeat that must be dropped. It is dropped for its port and kind together: COM2's device
    // and COM1's later "open" are still written.
    report->add(ev("COM1", "device", "/dev/ttyUSB0"));
    report->add(ev("COM1", "open"));
    EXPECT_EQ(writes, (std::vector<std::string>{toJson(ev("COM1", "device", "/dev/ttyUSB0")) + "\n",
                                                toJson(ev("COM2", "device", "/dev/ttyUSB1")) + "\n",
                                                toJson(ev("COM1", "open")) + "\n"}));
}

// An upgrade that leaves the version as it was says so under the table.
TEST_F(ShellReport, ANewVersionEqualToTheOldIsNoted) {
    make(Report::Style::Plain);
    Event same = result("COM1", "done", 0);
    same.oldVersion = same.newVersion = "ISDN TA V2.23";
    Event newer = result("COM2", "done", 0);
    newer.oldVersion = "ISDN TA V2.23";
    newer.newVersion = "ISDN TA V2.24";
    report->add(same);
    report->add(newer);
    const std::string table = report->table();
    EXPECT_NE(table.find("COM1: the new version is the old one (ISDN TA V2.23)"), std::string::npos)
        << table;
    // The colon matters: COM2 has a row in the table, but only a line below the table starts with
    // the port and a colon.
    EXPECT_EQ(table.find("COM2: "), std::string::npos) << table;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(ShellReportWidth, WideCharactersTakeTwoColumnsAndMarksNone) {
    const struct {
        const char* text;
        std::size_t columns;
    } cases[] = {
        {"", 0},
        {"COM1  done", 10},
        {"\xc3\xa9t\xc3\xa9", 3},         // été
        {"e\xcc\x81", 1},                 // e and a combining acute
        {"\xe5\x8d\x87\xe7\xba\xa7", 4},  // two CJK ideographs
        {"\xef\xbc\xa1", 2},              // fullwidth A
        {"\xed\x95\x9c", 2},              // a Hangul syllable
        {"\xf0\x9f\x94\x8c", 2},          // an emoji (electric plug)
        {"\xff\xfe", 2},                  // bytes that are not UTF-8
        {"ISDN TA \xe5\x8d\x87\xe7\xba\xa7 2.00", 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayWidth(c.text), c.columns) << c.text;
}

// Every result a run can end with, on the names ports have: COM ports,
// URLs (their own device), long stable device paths and a link's node.
class ShellReportTableWidth : public ShellReport {
  protected:
    void SetUp() override {
        make(Report::Style::Plain);
        struct Port {
            std::string name, device, word;
            int code;
            bool erased = false;
        };
        const Port all[] = {
            {kUrl, kUrl, "done", 0},
            {kById, "/dev/ttyUSB2", "device gone", 5, true},
            {"tcp://10.0.0.7:4001", "tcp://10.0.0.7:4001", "failed", 1},
            {"COM4", "/dev/ttyS3", "file refused", 3},
            {"COM5", "/dev/ttyS4", "no adapter", 4},
            {"/dev/ttyUSB7", "/dev/ttyUSB7", "not opened", 8},
            {"COM6", "/dev/ttyACM0", "settings refused", 6},
            {"COM7", "/dev/ttyACM1", "not verified", 6},
            {"COM8", "/dev/ttyACM2", "interrupted", 130},
            {"COM1", "/dev/ttyS0", "usage", 2},
        };
        for (const Port& p : all) {
            report->add(ev(p.name, "device", p.device));
            Event r = result(p.name, p.word, p.code,
                             p.code == 0 ? "Upgrade over . Thank you !!"
                                         : "why " + p.word +
                                               " came about, said at length so that "
                                               "the line is longer than any terminal",
                             p.erased);
            r.oldVersion = "ISDN TA shell 1.00";
            if (p.code == 0)
                r.newVersion = "ISDN TA \xe5\x8d\x87\xe7\xba\xa7 2.00";
            r.ms = p.erased ? 3'725'000 : 77000;
            report->add(r);
            ports.push_back(p.name);
        }
    }
    static constexpr const char* kUrl = "rfc2217://terminal-server.example.net:7001";
    static constexpr const char* kById =
        "/dev/serial/by-id/usb-FTDI_FT4232H_Quad_RS232-HS_FT5XK3MB-if02-port0";
    std::vector<std::string> ports;
};

// At 60, 80 and 132 columns every line fits; each port is said once in the
// table, named by its start and its end, with its result whole; a URL's
// device is not repeated; the reasons under the table are whole words.
TEST_F(ShellReportTableWidth, TheTableFitsTheTerminal) {
    for (const std::size_t width : {60u, 80u, 132u}) {
        SCOPED_TRACE(width);
        const std::string table = report->table(width);
        const std::vector<std::string> lines = linesOf(table);
        for (const std::string& l : lines)
            EXPECT_LE(displayWidth(l), width) << l;
        // The table ends where the first reason begins.
        std::size_t reasons = 0;
        while (reasons < lines.size() && lines[reasons].find(": ") == std::string::npos)
            ++reasons;
        ASSERT_LT(reasons, lines.size()) << table;
        const std::vector<std::string> head(lines.begin(), lines.begin() + reasons);
        const bool columns = head[0].starts_with("PORT ") && head[0].ends_with("TIME");
        // 132 columns hold the table; 60 do not, and each port is a block.
        EXPECT_EQ(columns, width == 132) << table;
        for (const std::string& port : ports) {
            const std::string start = port.substr(0, 8), end = port.substr(port.size() - 4);
            const auto rowOf = [&](const std::string& l) {
                return (columns ? l : l.substr(std::min(l.size(), std::size_t{8})))
                           .starts_with(start) &&
                       l.find(end) != std::string::npos;
            };
            EXPECT_EQ(std::count_if(head.begin(), head.end(), rowOf), 1) << port << "\n" << table;
        }
        for (const char* word :
             {"done", "device gone (left erased)", "failed", "file refused", "no adapter",
              "not opened", "settings refused", "not verified", "interrupted", "usage"})
            EXPECT_NE(table.find(word), std::string::npos) << word << "\n" << table;
        EXPECT_NE(table.find("1:02:05"), std::string::npos) << table;
        // A URL is its own device: it is not in a DEVICE cell.
        for (const std::string& l : head) {
            if (l.find("7001") != std::string::npos && columns) {
                EXPECT_EQ(l.find("rfc2217", 1), std::string::npos) << l;
            }
        }
        EXPECT_EQ(table.find("DEVICE  rfc2217"), std::string::npos) << table;
        EXPECT_EQ(table.find("DEVICE  /dev/ttyUSB7"), std::string::npos) << table;
        EXPECT_NE(table.find("/dev/ttyUSB2"), std::string::npos) << table;
        // Each reason whole, broken between its words only.
        std::string said;
        for (std::size_t i = reasons; i < lines.size(); ++i)
            said += (lines[i].starts_with("    ") ? " " + lines[i].substr(4) : "\n" + lines[i]);
        EXPECT_NE(said.find("COM4: file refused: why file refused came about, said at length so "
                            "that the line is longer than any terminal\n"),
                  std::string::npos)
            << said;
    }
    // Without a width (a file, a pipe) every cell and line is whole, as ever.
    const std::string whole = report->table();
    EXPECT_NE(whole.find(std::string(kById) + "  /dev/ttyUSB2  device gone (left erased)"),
              std::string::npos)
        << whole;
    EXPECT_NE(whole.find("\n" + std::string(kUrl) + "  "), std::string::npos) << whole;
}

// The common case at 80 columns stays a table: names and versions give
// way in their middle, the results and times never.
TEST_F(ShellReport, EightyColumnsShortenTheWidestCells) {
    make(Report::Style::Plain);
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT4232H_Quad_RS232-HS_FT5XK3MB-if02-port0";
    for (const std::string& port :
         {byId, std::string("rfc2217://terminal-server.example.net:7001")}) {
        Event r = result(port, "done", 0);
        r.oldVersion = "ISDN TA shell 1.00";
        r.newVersion = "ISDN TA shell 2.00";
        r.ms = 77000;
        report->add(ev(port, "device", port == byId ? "/dev/ttyUSB2" : port));
        report->add(r);
    }
    const std::vector<std::string> lines = linesOf(report->table(80));
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("PORT ")) << lines[0];
    for (const std::string& l : lines)
        EXPECT_LE(displayWidth(l), 80u) << l;
    // The names give way first, then the versions, each keeping its number.
    EXPECT_TRUE(lines[1].starts_with("/dev") &&
                lines[1].find("port0  /dev/ttyUSB2  done    ISDN") != std::string::npos &&
                lines[1].find("1.00  ISDN") != std::string::npos &&
                lines[1].find("2.00  1:17") != std::string::npos)
        << lines[1];
    EXPECT_TRUE(lines[2].starts_with("rfc2") && lines[2].find(":7001  ") != std::string::npos)
        << lines[2];
    EXPECT_TRUE(lines[2].ends_with("1:17")) << lines[2];
    // The scan's table of the same ports, and its reasons, likewise.
    report->add(ev("/dev/ttyUSB7", "unopened",
                   "no such device: /dev/ttyUSB7; serial devices present: /dev/ttyS0, "
                   "/dev/serial/by-id/usb-FTDI_FT4232H_Quad_RS232-HS_FT5XK3MB-if02-port0 "
                   "(/dev/ttyUSB2)"));
    report->add(result("/dev/ttyUSB7", "not opened", 8));
    const std::vector<std::string> scan = linesOf(report->scanTable(80));
    for (const std::string& l : scan)
        EXPECT_LE(displayWidth(l), 80u) << l;
    ASSERT_GE(scan.size(), 5u);
    // OPENED is as wide as its heading: the reason is under the table.
    EXPECT_TRUE(scan[3].starts_with("/dev/ttyUSB7  ") && scan[3].ends_with("  no") &&
                scan[3].find("/dev/ttyUSB7", 1) == std::string::npos)
        << scan[3];
    EXPECT_EQ(scan[0].find("OPENED"), scan[3].find("no")) << scan[0];
    EXPECT_TRUE(scan[4].starts_with("/dev/ttyUSB7: not opened: no such device")) << scan[4];
}

// At any width the live line keeps the time left and that the adapter must
// stay on; the status goes first, the step last; wide characters count two.
TEST_F(ShellReport, TheLiveLineKeepsItsSafetyWords) {
    const std::string cjk = "\xe5\x8d\x87\xe7\xba\xa7\xe5\xae\x8c\xe6\x88\x90";  // 4 wide
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT4232H_Quad_RS232-HS_FT5XK3MB-if02-port0";
    const std::string url = "rfc2217://terminal-server.example.net:7001";
    // What stays of the transfer's line; of the line after the file, the
    // status and the phase.
    const struct {
        std::size_t width;
        std::string port;
        bool status, step, lines, percent, gone;
        bool endStatus, phase;
    } cases[] = {
        {132, "COM1", true, true, true, true, true, true, true},
        {132, byId, false, true, true, true, true, false, true},
        {100, "COM1", false, true, true, true, true, false, true},
        {80, "COM1", false, true, true, true, true, false, true},
        {80, url, false, true, false, true, true, false, true},
        {80, byId, false, true, false, true, true, false, true},
        {60, "COM1", false, true, false, true, true, false, true},
        {60, byId, false, true, false, true, false, false, false},
        {40, "COM1", false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.port);
        make(Report::Style::Live);
        report->setWidth(c.width);
        Event send = ev(c.port, "step", "SEND3");
        send.step = "transfer";
        send.t = 16000;
        send.left = 61000;
        report->add(send);
        report->add(ev(c.port, "status", "Upgrade now please wait " + cjk + cjk));
        Event l = line(c.port, 1234, 2051, 23000);
        l.left = 54000;
        report->add(l);
        const std::string shown = screen.text().at(0);
        EXPECT_LT(displayWidth(shown), c.width) << shown;
        EXPECT_TRUE(shown.ends_with("0:54 left, keep the adapter on")) << shown;
        EXPECT_EQ(shown.find("transfer") != std::string::npos, c.step) << shown;
        EXPECT_EQ(shown.find("line 1234/2051") != std::string::npos, c.lines) << shown;
        EXPECT_EQ(shown.find("60%") != std::string::npos, c.percent) << shown;
        EXPECT_EQ(shown.find("0:23") != std::string::npos, c.gone) << shown;
        EXPECT_TRUE(validUtf8(shown)) << shown;
        EXPECT_TRUE(shown.starts_with(c.port.substr(0, 3))) << shown;
        // The file is out: the phase says what the adapter does, its status after it.
        Event program = ev(c.port, "phase");
        program.step = "program";
        program.t = 30000;
        program.left = 47000;
        report->add(ev(c.port, "status", "Upgrade over,wait for reset card...."));
        report->add(program);
        const std::string now = screen.text().at(0);
        EXPECT_LT(displayWidth(now), c.width) << now;
        EXPECT_TRUE(now.ends_with("0:47 left, keep the adapter on")) << now;
        EXPECT_EQ(now.find("programming the flash") != std::string::npos, c.phase) << now;
        // Where the phase's words do not fit, its verb may.
        EXPECT_EQ(now.find("  programming  ") != std::string::npos ||
                      now.find("  programming the flash  ") != std::string::npos,
                  c.width >= 60)
            << now;
        EXPECT_EQ(now.find("Upgrade over,wait for reset card....") != std::string::npos,
                  c.endStatus)
            << now;
    }
    // Too narrow for anything but the safety words: those.
    make(Report::Style::Live);
    report->setWidth(24);
    Event erase = ev("COM1", "step", "Y");
    erase.step = "erase";
    erase.left = 59000;
    report->add(erase);
    EXPECT_TRUE(screen.text().at(0).ends_with("keep the adapter on")) << screen.text().at(0);
    EXPECT_LT(displayWidth(screen.text().at(0)), 24u) << screen.text().at(0);
}

// A terminal resized during the run: the next redraw fits its new width.
TEST_F(ShellReport, TheLiveLineFollowsAResizedTerminal) {
    make(Report::Style::Live);
    std::optional<std::size_t> columns = 132;
    report->setWidthSource([&] { return columns; });
    Event send = ev("rfc2217://terminal-server.example.net:7001", "step", "SEND3");
    send.step = "transfer";
    send.left = 61000;
    report->add(send);
    report->add(line(send.port, 100, 2051, 17000));
    EXPECT_TRUE(screen.text().at(0).starts_with(send.port + "  transfer  line 100/2051  4%"))
        << screen.text().at(0);
    columns = 60;
    report->add(line(send.port, 200, 2051, 18000));
    EXPECT_LT(displayWidth(screen.text().at(0)), 60u) << screen.text().at(0);
    EXPECT_TRUE(screen.text().at(0).ends_with("left, keep the adapter on")) << screen.text().at(0);
    // Not told: the width last known.
    columns.reset();
    report->add(line(send.port, 300, 2051, 19000));
    EXPECT_LT(displayWidth(screen.text().at(0)), 60u) << screen.text().at(0);
}

// What the run does between steps, from the scan on: in the live line and
// as a plain line with the time left; a new step says its own.
TEST_F(ShellReport, PhasesSayWhatTheRunDoesBetweenSteps) {
    Event identify = ev("", "phase");
    identify.step = "identify";
    Event read = ev("COM3", "phase");
    read.step = "read";
    read.t = 2500;
    Event program = ev("COM3", "phase");
    program.step = "program";
    program.t = 30000;
    program.left = 47000;
    Event restart = ev("COM3", "step", "N");
    restart.step = "restart";
    restart.t = 45000;
    restart.left = 32000;

    make(Report::Style::Live);
    report->add(identify);
    // No port named: the search is every port's until it finds one.
    EXPECT_EQ(screen.text(), (std::vector<std::string>{"COM1-8  identifying  0:00"}));
    report->add(ev("COM3", "identified", "ISDN TA shell 1.00"));
    report->add(read);
    EXPECT_EQ(screen.text(), (std::vector<std::string>{"COM3  reading the settings  0:02"}));
    report->add(ev("COM3", "status", "Upgrade over,wait for reset card...."));
    report->add(program);
    // At 80 columns the status is what gives way.
    EXPECT_EQ(screen.text(), (std::vector<std::string>{"COM3  programming the flash  0:30  0:47 "
                                                       "left, keep the adapter on"}));
    report->add(restart);
    EXPECT_EQ(screen.text(),
              (std::vector<std::string>{"COM3  restart  0:45  0:32 left, keep the adapter on"}));

    make(Report::Style::Plain);
    for (const Event& e : {identify, read, program, restart})
        report->add(e);
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "12:34:56 COM1-8 identifying\n",
                          "12:34:56 COM3 reading the settings\n",
                          "12:34:56 COM3 programming the flash, 0:47 left\n",
                          "12:34:56 COM3 step restart (N), 0:32 left\n",
                      }));
}

// The table says each result once: the live block goes when it follows,
// and stays where nothing follows it (a profile to standard output).
TEST_F(ShellReport, TheLiveBlockMakesWayForTheTable) {
    for (const bool tableFollows : {true, false}) {
        make(Report::Style::Live);
        report->note("", "a note above");
        report->add(ev("COM1", "step", "ATUPG"));
        report->add(ev("COM2", "step", "ATUPG"));
        report->add(result("COM1", "done", 0, "Upgrade over . Thank you !!"));
        report->add(result("COM2", "failed", 1, "failed at step \"ATUPG\""));
        report->finish(tableFollows);
        screen.write(report->table(80));
        const std::vector<std::string> text = screen.text();
        EXPECT_EQ(text.front(), "a note above");
        const auto said = std::count_if(text.begin(), text.end(), [](const std::string& l) {
            return l.starts_with("COM1  done");
        });
        EXPECT_EQ(said, tableFollows ? 1 : 2) << testing::PrintToString(text);
    }
}

// The line said as the flash is erased stays above the live block, broken
// between words to the terminal's width.
TEST_F(ShellReport, TheEraseLineStaysAboveTheLiveLinesWithinTheWidth) {
    make(Report::Style::Live);
    report->setWidth(80);
    const std::string sha(64, 'a');
    report->add(ev("COM1", "step", "ATUPG"));
    report->add(ev("COM1", "erasing",
                   "erasing the flash of ISDN TA V2.23 for /home/tech/firmware/ta-v224.s19 (515 "
                   "lines, SHA-256 " +
                       sha + "): it holds no firmware until the file is in"));
    report->add(ev("COM1", "step", "Y"));
    const std::vector<std::string> text = screen.text();
    ASSERT_GE(text.size(), 3u);
    EXPECT_TRUE(text.front().starts_with("COM1: erasing the flash of")) << text.front();
    std::string joined;
    for (const std::string& l : text) {
        EXPECT_LE(displayWidth(l), 80u) << l;
        joined += l + "\n";
    }
    EXPECT_NE(joined.find(sha), std::string::npos) << joined;
    EXPECT_TRUE(text.back().starts_with("COM1  Y")) << testing::PrintToString(text);
}

}  // namespace
}  // namespace isdnta::shell
