// An adapter whose identification line carries bytes that steer terminals
// (a raw 0x9B and U+009B, both CSI where C1 controls are honoured, ESC,
// BEL, DEL, bytes that are not UTF-8): the real binary against isdnta-sim,
// its output piped, on a pseudo-terminal and as JSON read back.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/Pty.h"
#include "support/ScratchDir.h"
#include "support/Steers.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 120s;

// Each port's line, with the escapes it is shown with.
struct Line {
    std::string bytes, shown;
};
const Line kLines[] = {
    {"ISDN TA \x9b"
     "31m raw \xc2\x9b"
     "32m utf8 \x1b[2J\x1b]0;t\x07 \x7f \xc2\x85 \xc0\xaf "
     "\xed\xa0\x80 \xe4\xb8 \x80 \xff \xe4\xb8\xad\xe6\x96\x87 end",
     "ISDN TA \\x9b31m raw \\u009b32m utf8 \\x1b[2J\\x1b]0;t\\x07 \\x7f \\u0085 \\xc0\\xaf "
     "\\xed\\xa0\\x80 \\xe4\\xb8 \\x80 \\xff \xe4\xb8\xad\xe6\x96\x87 end"},
    // Valid UTF-8, C1 controls in it.
    {"ISDN TA \xc2\x9b"
     "1m \xc2\x90q\xc2\x9c \xe5\x8d\x87\xe7\xba\xa7",
     "ISDN TA \\u009b1m \\u0090q\\u009c \xe5\x8d\x87\xe7\xba\xa7"},
};

std::string hex(const std::string& s) {
    return QByteArray::fromStdString(s).toHex().toStdString();
}

class HostileBytesTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        for (int n = 1; n <= 2; ++n) {
            const std::string link = dir_ + "/ta" + std::to_string(n);
            sims_.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link, "--version-hex",
                                         hex(kLines[n - 1].bytes)},
                ChildProcess::EnvChanges{}, ChildProcess::Options{true}));
            ASSERT_TRUE(sims_.back()->readLine(20s).has_value()) << link << " did not start";
        }
    }

    // isdnta with these arguments, stdout to out(), stderr to `errTo`.
    void start(const std::vector<std::string>& args, const std::string& errTo) {
        std::vector<std::string> argv{
            "/bin/sh",     "-c",  "out=$0; err=$1; shift; exec \"$@\" >\"$out\" 2>\"$err\"",
            dir_ + "/out", errTo, ISDNTA_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::EnvChanges env{{"LANG", "C.UTF-8"},
                                     {"XDG_CONFIG_HOME", dir_ + "/config"},
                                     {"XDG_STATE_HOME", dir_ + "/state"}};
        for (int n = 1; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n),
                             n <= 2 ? dir_ + "/ta" + std::to_string(n) : std::string());
        app_ = std::make_unique<ChildProcess>(argv, env, ChildProcess::Options{false, dir_});
        ASSERT_TRUE(app_->started());
    }
    std::optional<int> run(const std::vector<std::string>& args) {
        start(args, dir_ + "/err");
        return app_->waitExit(kTimeout);
    }
    std::string out() const { return fileText(dir_ + "/out"); }
    std::string err() const { return fileText(dir_ + "/err"); }

    std::vector<std::unique_ptr<ChildProcess>> sims_;
    std::unique_ptr<ChildProcess> app_;
};

// Piped: the scan's table and its timestamped lines, and the profile that
// settings get prints, which names the adapter's line.
TEST_F(HostileBytesTest, PipedOutputShowsEveryByteAsAnEscape) {
    // One port in the program itself, two in worker processes.
    for (const auto& ports : {std::vector<std::string>{"--port", "COM1"},
                              std::vector<std::string>{"--port", "COM1", "--port", "COM2"}}) {
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), ports.begin(), ports.end());
        EXPECT_EQ(run(args), 0) << out() << err();
        EXPECT_EQ(steers(out(), false), "") << out();
        EXPECT_EQ(steers(err(), false), "") << err();
        for (std::size_t k = 0; k < ports.size() / 2; ++k) {
            const std::string port = "COM" + std::to_string(k + 1);
            EXPECT_NE(out().find(port + "  " + dir_ + "/ta" + std::to_string(k + 1) + "  yes     " +
                                 kLines[k].shown + "\n"),
                      std::string::npos)
                << out();
            EXPECT_NE(err().find(" " + port + " identified: " + kLines[k].shown + "\n"),
                      std::string::npos)
                << err();
            EXPECT_NE(err().find(" " + port + " done: " + kLines[k].shown + "\n"),
                      std::string::npos)
                << err();
        }
    }
    EXPECT_EQ(run({"settings", "get", "--port", "COM1"}), 0) << out() << err();
    EXPECT_EQ(steers(out(), false), "") << out();
    EXPECT_EQ(steers(err(), false), "") << err();
    EXPECT_NE(out().find("# read from COM1 (" + dir_ + "/ta1), " + kLines[0].shown + "\n"),
              std::string::npos)
        << out();
}

// On a terminal: the live lines, redrawn in place, carry only their own
// cursor moves.
TEST_F(HostileBytesTest, TheLiveLinesCarryOnlyTheirOwnCursorMoves) {
    Pty terminal;
    ASSERT_FALSE(terminal.slave().empty());
    // Wide enough for the whole line: the test is of its bytes, not its cut.
    const winsize size{24, 250, 0, 0};
    ASSERT_EQ(::ioctl(terminal.master(), TIOCSWINSZ, &size), 0);
    start({"scan", "--port", "COM1", "--port", "COM2"}, terminal.slave());
    std::string screen;
    const auto end = std::chrono::steady_clock::now() + kTimeout;
    while (std::chrono::steady_clock::now() < end) {
        const std::string got = terminal.readSome();
        if (got.empty() && app_->waitExit(0ms))
            break;
        screen += got;
    }
    EXPECT_EQ(app_->waitExit(kTimeout), 0) << out() << screen;
    // The terminal's own line ends, CR LF, as the program's LF.
    for (std::size_t at; (at = screen.find("\r\n")) != std::string::npos;)
        screen.replace(at, 2, "\n");
    EXPECT_EQ(steers(screen, true), "") << screen;
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_NE(screen.find("\x1b[2KCOM" + std::to_string(k + 1) + "  done: " + kLines[k].shown),
                  std::string::npos)
            << screen;
    EXPECT_EQ(steers(out(), false), "") << out();
}

// --json: text any JSON reader takes, and every byte of each line back from
// it: the text where it is UTF-8, "text_hex" where it is not.
TEST_F(HostileBytesTest, JsonGivesBackEveryByte) {
    EXPECT_EQ(run({"scan", "--port", "COM1", "--port", "COM2", "--json"}), 0) << out() << err();
    EXPECT_EQ(steers(out(), false), "") << out();
    EXPECT_EQ(steers(err(), false), "") << err();
    int identified = 0, results = 0;
    std::istringstream in(out());
    for (std::string line; std::getline(in, line);) {
        QJsonParseError error;
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        const std::string port = o["port"].toString().toStdString();
        const std::size_t k = port == "COM1" ? 0 : 1;
        // The bytes of a string field as a reader recovers them.
        const auto bytes = [&](const char* key) {
            const QString h = o[QString(key) + "_hex"].toString();
            return h.isEmpty() ? o[key].toString().toUtf8().toStdString()
                               : QByteArray::fromHex(h.toLatin1()).toStdString();
        };
        // The valid UTF-8 line needs no hex.
        if (k == 1) {
            EXPECT_EQ(line.find("_hex"), std::string::npos) << line;
        }
        if (o["event"] == "identified") {
            ++identified;
            EXPECT_EQ(bytes("text"), kLines[k].bytes) << line;
        } else if (o["event"] == "result") {
            ++results;
            EXPECT_EQ(bytes("text"), kLines[k].bytes) << line;
            EXPECT_EQ(bytes("old"), kLines[k].bytes) << line;
        }
    }
    EXPECT_EQ(identified, 2) << out();
    EXPECT_EQ(results, 2) << out();
}

}  // namespace
}  // namespace isdnta::test
