// The session log: its lines (bytes as plain text, local time), sessions
// appended one after another, a file only its owner can read, a file that
// cannot be had said once (a FIFO nobody reads without waiting for one), a
// FIFO's reader that goes, and the log beside the trace on one port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/SessionLog.h"
#include "platform/Trace.h"
#include "platform/VirtualLoop.h"
#include "support/AnsweringPorts.h"
#include "support/Fifo.h"
#include "support/FileText.h"
#include "support/ScratchDir.h"

namespace isdnta {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// 2026-12-13 16:20:01.123 UTC
const system_clock::time_point kNoon{milliseconds(1797178801123)};

// The local time zone set to `tz` while it lives, as it was afterwards.
class LocalZone {
  public:
    // The old value is copied because setenv may invalidate the pointer getenv returned. An unset
    // TZ leaves saved_ without a value, which keeps it apart from a TZ set to an empty text. tzset
    // makes the C library take up the change.
    explicit LocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // A TZ that was unset must be removed again, since an empty one is a different setting.
    ~LocalZone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore the zone a second time, possibly in the middle of another object's
    // life.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

  private:
    std::optional<std::string> saved_;
};

using test::fileText;

// A session's first lines on the fixture's clock and ports, COM3 saying AT.
const std::string kAtOnCom3 =
    "2026-12-13 16:20:01.123 isdnta 2.23 session started, ports: COM1 /dev/ttyUSB0, COM3 sim\n"
    "2026-12-13 16:20:01.124 COM3 sim opened\n"
    "2026-12-13 16:20:01.125 COM3 sim > AT\\r\n"
    "2026-12-13 16:20:01.126 COM3 sim < AT\\r\\r\\nOK\\r\\n\n"
    "2026-12-13 16:20:01.127 COM3 sim closed\n";

// Names a table's cases after their name field.
constexpr auto caseName = [](const auto& p) { return std::string(p.param.name); };

struct BytesCase {
    const char* name;
    std::string in;
    // When true, a space is written as \x20 as well, so that a device name with a blank stays one
    // word in the log line.
    bool spaces;
    std::string out;
};

class SessionLogBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(SessionLogBytes, OneLineOfPlainText) {
    EXPECT_EQ(logBytes(GetParam().in, GetParam().spaces), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionLogBytes,
    testing::Values(BytesCase{"Command", "ATI3\r", false, "ATI3\\r"},
                    BytesCase{"Reply", "ATI3\r\r\nISDN TA V2.23\r\nOK\r\n", false,
                              "ATI3\\r\\r\\nISDN TA V2.23\\r\\nOK\\r\\n"},
                    BytesCase{"Backslash", "a\\r", false, "a\\\\r"},
                    BytesCase{"PrintableEdges", " !~", false, " !~"},
                    BytesCase{"ControlAndHigh", std::string("\t\0\x1b\x7f\x80\xff", 6), false,
                              "\\x09\\x00\\x1B\\x7F\\x80\\xFF"},
                    BytesCase{"DeviceSpaces", "/dev/my port", true, "/dev/my\\x20port"},
                    BytesCase{"Empty", "", false, ""}),
    caseName);

struct TextCase {
    const char* name;
    std::string in;
    std::string out;
};

class SessionLogText : public testing::TestWithParam<TextCase> {};

// The program's own words: UTF-8 text as it is, whatever would break the
// line or is no UTF-8 escaped as bytes are.
TEST_P(SessionLogText, StaysTextOnOneLine) {
    EXPECT_EQ(logText(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionLogText,
    testing::Values(TextCase{"Ascii", "settings kept across the upgrade",
                             "settings kept across the upgrade"},
                    TextCase{"Chinese", "未升级：无法先保存设置（没有可保存设置的文件夹）",
                             "未升级：无法先保存设置（没有可保存设置的文件夹）"},
                    TextCase{"Latin", "Módem no Encontrado", "Módem no Encontrado"},
                    TextCase{"LineEnds", "a\rb\nc", "a\\rb\\nc"},
                    TextCase{"C1AsUtf8",
                             "a\xC2\x9B"
                             "b",
                             "a\\xC2\\x9Bb"},
                    TextCase{"LineSeparators",
                             "a\xE2\x80\xA8"
                             "b\xE2\x80\xA9",
                             "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9"},
                    TextCase{"NotUtf8",
                             "a\xE8\xAE"
                             "b\xFF",
                             "a\\xE8\\xAEb\\xFF"},
                    TextCase{"Overlong", "\xC0\xAF", "\\xC0\\xAF"},
                    TextCase{"Backslash", "C:\\fw", "C:\\\\fw"}),
    caseName);

struct TimeCase {
    const char* name;
    const char* tz;
    system_clock::time_point t;
    std::string out;
};

class SessionLogTime : public testing::TestWithParam<TimeCase> {};

TEST_P(SessionLogTime, LocalTimeToTheMillisecond) {
    LocalZone zone(GetParam().tz);
    EXPECT_EQ(logTime(GetParam().t), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionLogTime,
    testing::Values(
        TimeCase{"Utc", "UTC0", kNoon, "2026-12-13 16:20:01.123"},
        TimeCase{"HalfHourEast", "<+0530>-5:30", kNoon, "2026-12-13 21:50:01.123"},
        TimeCase{"WinterTime", "CET-1CEST,M3.5.0,M10.5.0/3", kNoon, "2026-12-13 17:20:01.123"},
        TimeCase{"SummerTime", "CET-1CEST,M3.5.0,M10.5.0/3",
                 system_clock::time_point{milliseconds(1782907200000)}, "2026-07-01 14:00:00.000"},
        TimeCase{"MillisecondsCutNotRounded", "UTC0", kNoon + std::chrono::microseconds(876999),
                 "2026-12-13 16:20:01.999"},
        TimeCase{"BeforeTheEpoch", "UTC0", system_clock::time_point{milliseconds(-1)},
                 "1969-12-31 23:59:59.999"}),
    caseName);

// Fixture whose open() builds a log with a predictable clock, a changeable table of devices and a
// temporary file for complaints. A log held by a test body is destroyed before TearDown, so its
// last words can still reach errors.
class SessionLogFile : public test::ScratchDirTest {
  protected:
    SessionLogFile() : test::ScratchDirTest("unit") {}
    void SetUp() override {
        // The base goes first: path is built from the dir_ it prepares.
        ScratchDirTest::SetUp();
        path = dir_ + "/session.log";
    }
    void TearDown() override {
        // tmpfile may have failed, and fclose must not be given a null pointer.
        if (errors)
            std::fclose(errors);
        ScratchDirTest::TearDown();
    }
    // A session on this test's clock, each reading a millisecond on.
    std::unique_ptr<SessionLog> open(const std::string& file) {
        return std::make_unique<SessionLog>(
            file, "isdnta 2.23", 8,
            [this](int port) {
                // A port missing from the map has an empty device name, and the session's start
                // line leaves it out. find is used because operator[] would add the port to the
                // map.
                const auto it = devices.find(port);
                return it == devices.end() ? std::string() : it->second;
            },
            errors, [this] { return kNoon + milliseconds(ticks++); });
    }
    std::string said() { return fileText(errors); }

    // The expected times are written in UTC, so the zone of the machine must not show.
    LocalZone zone{"UTC0"};
    std::string path;
    std::map<int, std::string> devices{{1, "/dev/ttyUSB0"}, {3, "sim"}};
    // Each clock reading adds a millisecond, so the expected times also prove that one line takes
    // exactly one reading. The count runs on from one session to the next within a test.
    int ticks = 0;
    std::FILE* errors = std::tmpfile();
};

TEST_F(SessionLogFile, SessionsAreAppendedEachWithItsStartAndEnd) {
    {
        // The inner block ends the first session: the log's destructor writes the "session ended"
        // line at .128, after the five lines from .123 to .127. The check inside the block runs
        // while the log is still open, so nothing may be held back in a buffer.
        auto log = open(path);
        log->port(PortEvent::Open, 3, {});
        log->port(PortEvent::Tx, 3, "AT\r");
        log->port(PortEvent::Rx, 3, "AT\r\r\nOK\r\n");
        log->port(PortEvent::Close, 3, {});
        EXPECT_EQ(fileText(path), kAtOnCom3) << "each line is in the file as soon as it happened";
    }
    // The second session must take its ports from the map as it is now. The blank in this name has
    // to come out as \x20 in both lines that show it.
    devices = {{2, "/dev/serial/by-id/usb-TA 1"}};
    // The log is a temporary, so start, open and end are all written by the end of this statement.
    open(path)->port(PortEvent::Open, 2, {});
    EXPECT_EQ(fileText(path),
              kAtOnCom3 +
                  "2026-12-13 16:20:01.128 isdnta 2.23 session ended\n"
                  "2026-12-13 16:20:01.129 isdnta 2.23 session started, ports: COM2 "
                  "/dev/serial/by-id/usb-TA\\x201\n"
                  "2026-12-13 16:20:01.130 COM2 /dev/serial/by-id/usb-TA\\x201 opened\n"
                  "2026-12-13 16:20:01.131 isdnta 2.23 session ended\n");
    EXPECT_EQ(said(), "");
}

// A worker of the shell writes its port's lines into its parent's session:
// no start or end line of its own. Notes keep their words as text; one about
// no port stands under the program's name.
TEST_F(SessionLogFile, AWorkersLinesAndNotesGoIntoTheSession) {
    {
        auto session = open(path);
        {
            auto worker = std::make_unique<SessionLog>(
                path, "isdnta 2.23", 8, [](int) { return std::string("/dev/ttyUSB0"); }, errors,
                [this] { return kNoon + milliseconds(ticks++); }, SessionLog::Framing::Worker);
            worker->port(PortEvent::Open, 1, {});
            worker->port(PortEvent::Note, 1, "升级前已保存设置");
            worker->port(PortEvent::HangUp, 1, "Módem perdido\r");
            worker->port(PortEvent::Close, 1, {});
        }
        session->port(PortEvent::Note, 0, "firmware file /fw/a.abs refused: empty");
    }
    EXPECT_EQ(fileText(path),
              "2026-12-13 16:20:01.123 isdnta 2.23 session started, ports: COM1 /dev/ttyUSB0, "
              "COM3 sim\n"
              "2026-12-13 16:20:01.124 COM1 /dev/ttyUSB0 opened\n"
              "2026-12-13 16:20:01.125 COM1 /dev/ttyUSB0 note: 升级前已保存设置\n"
              "2026-12-13 16:20:01.126 COM1 /dev/ttyUSB0 hung up: Módem perdido\\r\n"
              "2026-12-13 16:20:01.127 COM1 /dev/ttyUSB0 closed\n"
              "2026-12-13 16:20:01.128 isdnta 2.23 note: firmware file /fw/a.abs refused: empty\n"
              "2026-12-13 16:20:01.129 isdnta 2.23 session ended\n");
}

TEST_F(SessionLogFile, ASessionWithoutPortsSaysSo) {
    devices.clear();
    // reset destroys the log at once, which writes the end line before the file is read.
    open(path).reset();
    EXPECT_EQ(fileText(path),
              "2026-12-13 16:20:01.123 isdnta 2.23 session started, ports: none\n"
              "2026-12-13 16:20:01.124 isdnta 2.23 session ended\n");
}

TEST_F(SessionLogFile, ANewFileIsTheOwnersAlone) {
    const mode_t old = ::umask(0);  // the mode asked for, not one the umask narrowed
    auto log = open(path);
    ::umask(old);
    ASSERT_TRUE(log->writing());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the special permission bits, so none of those
    // may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SessionLogFile, NoPathNoFileAndNothingSaid) {
    // An empty path means that no log is wanted. It differs from a file that cannot be had: the
    // log is not writing, yet no complaint is made.
    auto log = open("");
    log->port(PortEvent::Open, 1, {});
    EXPECT_FALSE(log->writing());
    log.reset();
    EXPECT_EQ(said(), "");
}

struct UnwritableCase {
    const char* name;
    std::string path;  // "@" stands for the scratch folder, "@fifo" for a FIFO in it
    std::string reason;
};

class SessionLogUnwritableLog : public SessionLogFile,
                                public testing::WithParamInterface<UnwritableCase> {};

TEST_P(SessionLogUnwritableLog, IsSaidOnceAndTheLogStops) {
    std::string file = GetParam().path;
    if (file == "@") {
        file = dir_;
    } else if (file == "@fifo") {
        file = dir_ + "/fifo";
        ASSERT_TRUE(test::makeFifo(file));
    } else if (::access(file.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no " << file;
    }
    // A FIFO nobody reads must not hold up the start.
    std::unique_ptr<SessionLog> log;
    ASSERT_TRUE(test::returnsPromptly(file, [&] { log = open(file); }));
    for (int i = 0; i < 3; ++i) {
        log->port(PortEvent::Open, 1, {});
        log->port(PortEvent::Tx, 1, "ATI3\r");
    }
    EXPECT_FALSE(log->writing());
    log.reset();
    EXPECT_EQ(said(), "isdnta: session log " + file + " not written (" + GetParam().reason +
                          "); session log stopped\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionLogUnwritableLog,
    testing::Values(UnwritableCase{"Directory", "@", "Is a directory"},
                    UnwritableCase{"FullDisk", "/dev/full", "No space left on device"},
                    UnwritableCase{"FifoWithoutReader", "@fifo", "No such device or address"}),
    caseName);

// A FIFO read by another program: every line gets there, also when the
// reader falls behind by more than the pipe holds; when the reader goes,
// that is said once and the log stops, the program going on.
TEST_F(SessionLogFile, AFifoGetsEveryLineUntilItsReaderGoes) {
    // Writing to a pipe whose reader has gone raises SIGPIPE, which ends the process by default.
    // With the signal ignored, the write fails with EPIPE instead, and that is the "Broken pipe"
    // expected below.
    test::IgnoredSigpipe ignored;
    const std::string fifo = dir_ + "/fifo";
    ASSERT_TRUE(test::makeFifo(fifo));
    // The reader has to exist before the log opens the FIFO. O_NONBLOCK lets this open return
    // although there is no writer yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    devices = {{1, "/dev/ttyUSB0"}};
    auto log = open(fifo);
    ASSERT_TRUE(log->writing());

    // A reader that starts late, so the log has to wait for room.
    std::string got;
    // Tells the reading thread that no more lines will come. It is atomic because both threads use
    // it; got belongs to the reading thread until the join.
    std::atomic<bool> written{false};
    std::thread slow([&] {
        std::this_thread::sleep_for(milliseconds(100));
        char buf[4096];
        for (;;) {
            // The wait is limited to 20 ms so that the loop gets to look at written; the log stays
            // open, so the pipe never reports an end.
            pollfd p{reader, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) {
                if (written)
                    break;  // all there was is read
                continue;
            }
            const ssize_t n = ::read(reader, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<std::size_t>(n));
        }
    });
    // 200 lines of 1000 bytes are more than 200,000 bytes, well over the 65,536 a Linux pipe holds
    // by default, so the log cannot finish before the reader starts.
    const std::string block(1000, 'x');
    for (int i = 0; i < 200; ++i)
        log->port(PortEvent::Tx, 1, block);
    written = true;
    // Only after the join may this thread read got.
    slow.join();
    EXPECT_TRUE(log->writing());
    // The time is left out of the searched text, so the same string finds each of the lines. A
    // line that was cut or mixed with another would not be counted.
    const std::string line = "COM1 /dev/ttyUSB0 > " + block + "\n";
    std::size_t lines = 0;
    for (std::size_t at = got.find(line); at != std::string::npos; at = got.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 200u);
    EXPECT_EQ(said(), "");

    ::close(reader);
    // The first write meets the closed pipe and stops the log; the other two show that the message
    // is not repeated.
    for (int i = 0; i < 3; ++i)
        log->port(PortEvent::Tx, 1, "ATI3\r");
    EXPECT_FALSE(log->writing());
    EXPECT_EQ(said(),
              "isdnta: session log " + fifo + " not written (Broken pipe); session log stopped\n");
}

// The trace and the session log both hear the port.
TEST_F(SessionLogFile, TheTraceAndTheLogBothHearThePort) {
    VirtualLoop loop;
    test::AnsweringPorts ports(loop);
    Comm comm(loop, ports);
    std::FILE* traceOut = std::tmpfile();
    ASSERT_TRUE(traceOut);
    Trace trace(loop, traceOut, "trace", errors);
    auto log = open(path);
    Controls controls;
    // Both listeners are attached before the port opens, otherwise the open event would be missing
    // from their output.
    trace.attach(controls, comm);
    log->attach(comm);

    comm.setPort(3);
    ASSERT_TRUE(comm.CommOpen());
    comm.CommWrite("AT\r", 3);
    // The answer comes at 20 ms of the loop's time, so 100 ms are enough for it to arrive before
    // the close, which the trace then shows at t 100.
    loop.runFor(100);
    comm.CommClose();

    // The log has its own ticking clock, so the text equals that of the events handed in directly
    // in the first test. It is still open, hence no end line.
    EXPECT_EQ(fileText(path), kAtOnCom3);
    // This has to be read before fclose, because a tmpfile is deleted when it is closed.
    const std::string traced = fileText(traceOut);
    std::fclose(traceOut);
    EXPECT_EQ(traced,
              "{\"t\":0,\"port\":\"COM3\",\"event\":\"open\"}\n"
              "{\"t\":0,\"port\":\"COM3\",\"event\":\"tx\",\"bytes\":\"AT\\r\"}\n"
              "{\"t\":20,\"port\":\"COM3\",\"event\":\"rx\",\"bytes\":\"AT\\r\\r\\nOK\\r\\n\"}\n"
              "{\"t\":100,\"port\":\"COM3\",\"event\":\"close\"}\n");
}

}  // namespace
}  // namespace isdnta
