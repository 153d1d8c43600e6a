// The real program, offscreen, against isdnta-sim on pseudo-terminals. The
// waits are generous time-outs for an outcome; no duration is asserted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "support/ChildProcess.h"
#include "support/ScratchDir.h"
#include "support/Texts.h"
#include "support/TraceLog.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kScanTimeout = 90s;
constexpr auto kStartTimeout = 20s;
constexpr auto kExitTimeout = 10s;

const std::string kReady = english(msg::Ready);
const std::string kDetectError = english(msg::DetectError);
const std::string kVersion = "ISDN TA e2e 4.56";

class EndToEndTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure())
            return;
        trace_ = std::make_unique<TraceLog>(dir_ + "/trace.jsonl");
    }
    void TearDown() override {
        app_.reset();
        sims_.clear();
        ScratchDirTest::TearDown();
    }

    // Serves an emulated adapter on a pseudo-terminal; returns the symlink to it.
    std::string startSim(const std::string& name, std::vector<std::string> knobs) {
        const std::string link = dir_ + "/" + name;
        std::vector<std::string> argv{ISDNTA_SIM_BIN, "--link", link, "--log", link + ".log"};
        argv.insert(argv.end(), knobs.begin(), knobs.end());
        sims_.push_back(std::make_unique<ChildProcess>(argv, ChildProcess::EnvChanges{},
                                                       ChildProcess::Options{true, {}}));
        EXPECT_TRUE(sims_.back()->readLine(kStartTimeout).has_value()) << name << " did not start";
        return link;
    }

    // Ports not named stay empty, so the machine's own devices are left alone,
    // except those in fromFile_, which the settings file under the scratch
    // folder gives. The user's language comes from LANG alone.
    void startApp(const std::vector<std::string>& args, const std::map<int, std::string>& ports,
                  const std::string& lang = "C.UTF-8") {
        ChildProcess::EnvChanges env{
            {"QT_QPA_PLATFORM", "offscreen"},
            {"ISDNTA_TRACE", tracePath_.empty() ? dir_ + "/trace.jsonl" : tracePath_},
            {"LANG", lang},
            {"XDG_CONFIG_HOME", dir_ + "/config"},
            {"XDG_STATE_HOME", dir_ + "/state"}};
        for (int n = 1; n <= 8; ++n) {
            auto it = ports.find(n);
            env.emplace_back("ISDNTA_COM" + std::to_string(n), fromFile_.count(n) ? std::nullopt
                                                               : it == ports.end()
                                                                   ? std::optional<std::string>("")
                                                                   : it->second);
        }
        env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
        std::vector<std::string> argv{ISDNTA_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!stderrPath_.empty())  // the shell execs the program: same pid, signals reach it
            argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", stderrPath_});
        app_ = std::make_unique<ChildProcess>(argv, env, ChildProcess::Options{false, dir_});
        ASSERT_TRUE(app_->started());
    }

    // Polls the trace until done() holds or the program ends or time runs out.
    bool waitForTrace(const std::function<bool(const TraceLog&)>& done) {
        const auto end = std::chrono::steady_clock::now() + kScanTimeout;
        while (std::chrono::steady_clock::now() < end) {
            if (trace_->read() && done(*trace_))
                return true;
            if (app_->waitExit(0ms))
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::optional<int> stopApp() {
        app_->signal(SIGTERM);
        auto rc = app_->waitExit(kExitTimeout);
        trace_->read();
        return rc;
    }

    std::vector<std::string> logged(const std::string& link) {
        std::vector<std::string> lines;
        std::ifstream in(link + ".log");
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    // The lines of the program's stderr (stderrPath_) that hold `word`.
    // The adapter's log once the scan has sent it two commands (or the
    // program has ended, or time is up).
    std::vector<std::string> scanCommands(const std::string& com) {
        const auto end = std::chrono::steady_clock::now() + kScanTimeout;
        while (logged(com).size() < 2 && std::chrono::steady_clock::now() < end &&
               !app_->waitExit(0ms))
            std::this_thread::sleep_for(50ms);
        return logged(com);
    }

    std::vector<std::string> stderrLinesWith(const std::string& word) const {
        std::vector<std::string> lines;
        std::ifstream err(stderrPath_);
        for (std::string l; std::getline(err, l);)
            if (l.find(word) != std::string::npos)
                lines.push_back(l);
        return lines;
    }

    // Where the program's trace and stderr go; set before startApp.
    std::string tracePath_;   // empty: trace.jsonl in the scratch folder
    std::string stderrPath_;  // empty: the test's stderr
    ChildProcess::EnvChanges extraEnv_;
    std::set<int> fromFile_;  // ports left to the settings file

    std::vector<std::unique_ptr<ChildProcess>> sims_;
    std::unique_ptr<ChildProcess> app_;
    std::unique_ptr<TraceLog> trace_;
};

// Scan: a silent device on COM1, nothing on COM2, the adapter on COM3.
TEST_F(EndToEndTest, ScanFindsAdapterBehindSilentPort) {
    const std::string com1 = startSim("com1", {"--silent"});
    const std::string com3 = startSim("com3", {"--version", kVersion});
    startApp({}, {{1, com1}, {3, com3}});

    const bool ended = waitForTrace([](const TraceLog& t) {
        return t
            .inOrder(
                {TraceLog::port("COM3", "open"), TraceLog::control("Panel14", "Caption", kReady)})
            .empty();
    });
    const auto rc = stopApp();
    ASSERT_TRUE(trace_->badLine().empty()) << "not JSON: " << trace_->badLine();
    ASSERT_TRUE(ended) << "the scan did not end; trace " << dir_ << ":\n" << trace_->tail();

    using T = TraceLog;
    EXPECT_EQ(trace_->inOrder({
                  T::port("COM1", "open"),
                  T::control("Panel7", "Caption", "ERROR"),
                  T::port("COM1", "close"),
                  T::port("COM3", "open"),
                  T::control("ComPort", "Text", "COM3"),
                  T::port("COM3", "tx", "ATE1\r"),
                  T::port("COM3", "tx", "ATI3\r"),
                  T::control("Panel7", "Caption", kVersion),
                  T::port("COM3", "close"),
                  T::control("Panel14", "Caption", kReady),
              }),
              "")
        << trace_->tail();
    EXPECT_EQ(trace_->lastValue("Panel14", "Caption"), kReady);
    EXPECT_EQ(trace_->lastValue("ComPort", "Text"), "COM3");
    EXPECT_FALSE(
        trace_->any({"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }}))
        << "no error box once the adapter is found";
    for (const char* other : {"COM2", "COM4", "COM5", "COM6", "COM7", "COM8"})
        EXPECT_FALSE(trace_->any(T::port(other, "open"))) << other;

    // What the trace says was sent did cross the pseudo-terminals.
    const auto sent1 = logged(com1);
    ASSERT_GE(sent1.size(), 2u);
    EXPECT_EQ(sent1[0], "ATE1");
    const auto sent3 = logged(com3);
    ASSERT_GE(sent3.size(), 2u);
    EXPECT_EQ(sent3[0], "ATE1");
    EXPECT_EQ(sent3[1], "ATI3");

    EXPECT_EQ(rc, 0) << "SIGTERM closes the window and the program ends normally";
}

// AUTOOFF: no port opens, the scan ends at once with the error box, and
// SIGTERM still ends the program while the modal box is open.
TEST_F(EndToEndTest, AutooffOpensNoPortAndQuitsFromTheErrorBox) {
    startApp({"AUTOOFF"}, {{1, "sim"}, {2, "sim"}});

    const bool shown = waitForTrace([](const TraceLog& t) {
        return t.any({"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }});
    });
    const auto rc = stopApp();
    ASSERT_TRUE(trace_->badLine().empty()) << "not JSON: " << trace_->badLine();
    ASSERT_TRUE(shown) << "no dialog; trace " << dir_ << ":\n" << trace_->tail();

    EXPECT_EQ(trace_->inOrder({TraceLog::control("Panel14", "Caption", kReady),
                               TraceLog::dialog("error", kDetectError)}),
              "")
        << trace_->tail();
    EXPECT_FALSE(
        trace_->any({"a port event", [](const QJsonObject& o) { return o.contains("port"); }}));
    ASSERT_TRUE(rc.has_value()) << "still running with the error box open after SIGTERM";
    EXPECT_EQ(*rc, 0);
}

// A TYPE= value that is not a number: the box comes once start-up has
// finished, and one SIGTERM while it is up ends the program.
TEST_F(EndToEndTest, BadTypeBoxAfterStartUpAndOneSignalEndsTheProgram) {
    startApp({"TYPE=x"}, {{1, "sim"}});

    const bool shown = waitForTrace([](const TraceLog& t) {
        return t.any({"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }});
    });
    const auto rc = stopApp();
    ASSERT_TRUE(trace_->badLine().empty()) << "not JSON: " << trace_->badLine();
    ASSERT_TRUE(shown) << "no dialog; trace " << dir_ << ":\n" << trace_->tail();

    EXPECT_EQ(
        trace_->inOrder({TraceLog::control("Panel14", "Caption", english(msg::DetectingModem)),
                         TraceLog::dialog("error", "'x' is not a valid integer value.")}),
        "")
        << trace_->tail();
    ASSERT_TRUE(rc.has_value()) << "still running with the box open after one SIGTERM";
    EXPECT_EQ(*rc, 0);
}

// A trace on a full disk: said once on stderr, and the program scans and
// ends as usual.
TEST_F(EndToEndTest, ATraceThatCannotBeWrittenIsSaidOnceAndTheProgramGoesOn) {
    const std::string com1 = startSim("com1", {"--version", kVersion});
    tracePath_ = "/dev/full";
    stderrPath_ = dir_ + "/stderr.txt";
    startApp({}, {{1, com1}});

    // No trace to read: the adapter's log shows the scan.
    const auto sent = scanCommands(com1);
    app_->signal(SIGTERM);
    const auto rc = app_->waitExit(kExitTimeout);

    ASSERT_GE(sent.size(), 2u) << "the scan did not reach the adapter";
    EXPECT_EQ(sent[0], "ATE1");
    EXPECT_EQ(rc, 0);
    const std::vector<std::string> said = stderrLinesWith("trace");
    ASSERT_EQ(said.size(), 1u) << "the trace's failure, said once on stderr";
    EXPECT_NE(said[0].find("/dev/full"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("No space left on device"), std::string::npos) << said[0];
}

// A trace to a pipe whose reader has gone (ISDNTA_TRACE=- isdnta 2>&1 |
// head): a write error, said once; the program goes on and ends normally.
TEST_F(EndToEndTest, ATracePipeWhoseReaderWentIsSaidOnceAndTheProgramGoesOn) {
    const std::string com1 = startSim("com1", {"--version", kVersion});
    const std::string fifo = dir_ + "/trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Not inherited: the program must not be a reader of its own trace.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    tracePath_ = fifo;
    stderrPath_ = dir_ + "/stderr.txt";
    startApp({}, {{1, com1}});
    // The first lines come; then the reader goes, as head does.
    char buf[4096];
    ssize_t got = 0;
    const auto end = std::chrono::steady_clock::now() + kScanTimeout;
    while ((got = ::read(reader, buf, sizeof buf)) <= 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ::close(reader);
    ASSERT_GT(got, 0) << "no trace came";

    const auto sent = scanCommands(com1);
    app_->signal(SIGTERM);
    const auto rc = app_->waitExit(kExitTimeout);

    ASSERT_GE(sent.size(), 2u) << "the scan did not reach the adapter";
    EXPECT_EQ(rc, 0);
    const std::vector<std::string> said = stderrLinesWith("trace");
    ASSERT_EQ(said.size(), 1u) << "the trace's failure, said once on stderr";
    EXPECT_NE(said[0].find("Broken pipe"), std::string::npos) << said[0];
}

// The session log: a scan's commands and the adapter's replies, with the
// device and the local time (a zone of its own here: 11:22 east of UTC), and
// a second run appended to the first.
TEST_F(EndToEndTest, TheSessionLogHoldsTheScanAndRunsAreAppended) {
    const std::string com1 = startSim("com1", {"--version", kVersion});
    const std::string logPath = dir_ + "/session.log";
    extraEnv_ = {{"ISDNTA_LOG", logPath}, {"TZ", "<+1122>-11:22"}};
    // Wall-clock seconds in that zone, to place the log's times between.
    auto zoned = [] {
        const std::time_t t = std::time(nullptr) + 11 * 3600 + 22 * 60;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(buf);
    };
    const std::string before = zoned();
    for (int run = 1; run <= 2; ++run) {
        tracePath_ = dir_ + "/trace" + std::to_string(run) + ".jsonl";
        trace_ = std::make_unique<TraceLog>(tracePath_);
        startApp({}, {{1, com1}});
        const bool ended = waitForTrace([](const TraceLog& t) {
            return t
                .inOrder({TraceLog::port("COM1", "close"),
                          TraceLog::control("Panel14", "Caption", kReady)})
                .empty();
        });
        const auto rc = stopApp();
        ASSERT_TRUE(ended) << "run " << run << ": the scan did not end\n" << trace_->tail();
        EXPECT_EQ(rc, 0);
    }
    const std::string after = zoned();

    // Each run: its start with the port map, the port's events, its end.
    const std::string port = "COM1 " + com1;
    const std::vector<std::string> session{
        "isdnta " ISDNTA_VERSION " session started, ports: " + port,
        port + " opened",
        port + " > ATE1\\r",
        port + " > ATI0\\r",
        port + " closed",
        "isdnta " ISDNTA_VERSION " session ended"};
    std::vector<std::string> expected = session;
    expected.insert(expected.end(), session.begin(), session.end());

    std::ifstream in(logPath);
    std::size_t next = 0;
    std::string received, lastStamp, text;
    const std::regex stampForm(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
    for (std::string l; std::getline(in, l);) {
        text += l + "\n";
        ASSERT_GT(l.size(), 24u) << l;
        const std::string stamp = l.substr(0, 23), body = l.substr(24);
        EXPECT_TRUE(std::regex_match(stamp, stampForm)) << l;
        EXPECT_LE(before, stamp.substr(0, 19)) << l;
        EXPECT_GE(after, stamp.substr(0, 19)) << l;
        EXPECT_LE(lastStamp, stamp) << l;
        lastStamp = stamp;
        if (next < expected.size() && body == expected[next])
            ++next;
        if (body.starts_with(port + " < "))
            received += body.substr(port.size() + 3);
    }
    EXPECT_EQ(next, expected.size())
        << "missing: " << expected[std::min(next, expected.size() - 1)] << "\nlog:\n"
        << text;
    // The adapter's replies, split however the line delivered them.
    EXPECT_NE(received.find("ATI0\\r\\r\\n" + kVersion + "\\r\\n"), std::string::npos) << text;
    EXPECT_NE(received.find("OK\\r\\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(logPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody but the user reads the log";
}

// A port that another program holds open: the scan passes it over and,
// finding no adapter, names it and the program in a warning (before the
// detect-error box, as the scenario tests show).
TEST_F(EndToEndTest, APortHeldByAnotherProgramIsNamedBeforeTheErrorBox) {
    const std::string com1 = startSim("com1", {"--version", kVersion});
    const std::string com2 = startSim("com2", {"--other"});
    ChildProcess holder({"/bin/sh", "-c", "exec 3<>\"$0\" && echo $$ && exec sleep 60", com1}, {},
                        {true, {}});
    const auto pid = holder.readLine(kStartTimeout);
    ASSERT_TRUE(pid.has_value());
    auto comm = [&] {
        std::ifstream in("/proc/" + *pid + "/comm");
        std::string name;
        std::getline(in, name);
        return name;
    };
    const auto until = std::chrono::steady_clock::now() + kStartTimeout;
    while (comm() != "sleep" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    stderrPath_ = dir_ + "/stderr.txt";
    startApp({}, {{1, com1}, {2, com2}});

    // The warning is up, modal, with nobody to press OK.
    const bool shown = waitForTrace([](const TraceLog& t) {
        return t.any({"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }});
    });
    const auto rc = stopApp();
    ASSERT_TRUE(shown) << "no dialog; trace " << dir_ << ":\n" << trace_->tail();
    const std::string said = trace_->inOrder(
        {TraceLog::port("COM2", "open"), TraceLog::control("Panel14", "Caption", kReady),
         TraceLog::dialog("warning", english(msg::UnopenedHead) + "\r" +
                                         formatEntry(english(msg::UnopenedHeldBy), 1, com1.c_str(),
                                                     "sleep", std::stoi(*pid)))});
    EXPECT_EQ(said, "") << trace_->tail();
    EXPECT_FALSE(trace_->any({"COM1 opened", [](const QJsonObject& o) {
                                  return o.value("port").toString() == "COM1" &&
                                         o.value("event").toString() == "open";
                              }}));
    EXPECT_EQ(rc, 0);
    std::ifstream err(stderrPath_);
    const std::string text{std::istreambuf_iterator<char>(err), {}};
    EXPECT_NE(text.find("isdnta: cannot open " + com1 + ": in use by another program (sleep, pid " +
                        *pid + ")"),
              std::string::npos)
        << text;
}

// A Norwegian user: Norwegian texts, and the file field, the gauge and the
// port box moved right to make room for the longer labels.
TEST_F(EndToEndTest, NorwegianLocaleShowsNorwegianTextsAndLayout) {
    startApp({"AUTOOFF"}, {}, "nb_NO.UTF-8");

    const bool shown = waitForTrace([](const TraceLog& t) {
        return t.any({"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }});
    });
    const auto rc = stopApp();
    ASSERT_TRUE(shown) << "no dialog; trace " << dir_ << ":\n" << trace_->tail();

    using T = TraceLog;
    EXPECT_EQ(trace_->inOrder({T::control("Panel14", "Caption", "Søker etter modem ...."),
                               T::control("Panel14", "Caption",
                                          "Velg KOMMUNIKASJONSUTGANG og FIL, trykk [Oppgrader].."),
                               T::dialog("error",
                                         "      søke etter modemet FEIL\rKlikk "
                                         "[Kommunikasjonsutgang] for å søke etter modemet.")}),
              "")
        << trace_->tail();
    EXPECT_EQ(trace_->lastValue("Label1", "Caption"), "Kommunikasjonsutgang:");
    EXPECT_EQ(trace_->lastValue("Language", "Text"), "NORSK");
    for (const char* c : {"Edit1", "Progress", "ComPort"})
        EXPECT_EQ(trace_->lastValue(c, "Left"), "174") << c;
    for (const char* c : {"Edit1", "Progress"})
        EXPECT_EQ(trace_->lastValue(c, "Width"), "299") << c;
    EXPECT_FALSE(trace_->lastValue("ComPort", "Width").has_value())
        << "the port box keeps its width";
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace isdnta::test

namespace isdnta::test {
namespace {

// The settings file in the usual place gives the ports the environment leaves
// unset; a bad value is named once on stderr and only its port is left out;
// the port list's hint names each port's device. Parameters that do nothing
// are named on stderr once each, and change nothing.
TEST_F(EndToEndTest, SettingsFileGivesThePortsAndTheHintNamesTheirDevices) {
    const std::string com3 = startSim("com3", {"--version", kVersion});
    std::filesystem::create_directories(dir_ + "/config/isdnta");
    const std::string conf = dir_ + "/config/isdnta/isdnta.conf";
    std::ofstream(conf) << "[ports]\nCOM3=" << com3 << "\nCOM5=sim,delay=never\n"
                        << "[log]\nfile=" << dir_ << "/session.log\n";
    fromFile_ = {3, 5};
    stderrPath_ = dir_ + "/stderr.txt";
    startApp({"DEBUGG", "TYPE=9", "--verbose", "DEBUGG"}, {{1, "sim,silent"}});

    const bool found = waitForTrace([](const TraceLog& t) {
        return t
            .inOrder({TraceLog::control("ComPort", "Text", "COM3"),
                      TraceLog::control("Panel14", "Caption", kReady)})
            .empty();
    });
    const auto rc = stopApp();
    ASSERT_TRUE(found) << "the adapter behind the file's COM3 was not found; trace " << dir_
                       << ":\n"
                       << trace_->tail();
    EXPECT_EQ(rc, 0);

    std::string hint = "COM1: sim,silent (emulated adapter)\nCOM2: no device\nCOM3: " + com3;
    for (int n = 4; n <= 8; ++n)
        hint += "\nCOM" + std::to_string(n) + ": no device";
    EXPECT_EQ(trace_->inOrder({TraceLog::control("ComPort", "Hint", hint)}), "") << trace_->tail();

    const std::vector<std::string> said = stderrLinesWith("isdnta.conf");
    ASSERT_EQ(said.size(), 1u) << "the bad value, named once";
    EXPECT_EQ(said[0].rfind("isdnta: " + conf + ": [ports] COM5=sim,delay=never: ", 0), 0u)
        << said[0];
    EXPECT_NE(said[0].find("COM5 left out"), std::string::npos) << said[0];
    EXPECT_EQ(stderrLinesWith("unknown parameter"),
              (std::vector<std::string>{
                  "isdnta: unknown parameter DEBUGG ignored; isdnta --help lists them",
                  "isdnta: unknown parameter TYPE=9 ignored; isdnta --help lists them",
                  "isdnta: unknown parameter --verbose ignored; isdnta --help lists them"}));

    std::ifstream log(dir_ + "/session.log");
    const std::string session((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(session.find(" COM3 " + com3 + " opened\n"), std::string::npos)
        << "the file's [log] file holds the session:\n"
        << session;
}

// --help and --version print and end without a window, so without a display.
TEST(EndToEndProgramInfo, HelpAndVersionNeedNoDisplay) {
    struct Case {
        const char* arg;
        const char* firstLine;
        const char* alsoSays;
    };
    const Case cases[] = {
        {"--version", "isdnta 2.23", nullptr},
        {"--help", "usage: isdnta [--help] [--version] [AUTOOFF] [DEBUG] [FILE=path] [IFILE=path]",
         "isdnta/isdnta.conf"},
    };
    for (const Case& c : cases) {
        ChildProcess p({ISDNTA_BIN, "DEBUG", c.arg},
                       {{"QT_QPA_PLATFORM", std::nullopt},
                        {"DISPLAY", std::nullopt},
                        {"WAYLAND_DISPLAY", std::nullopt}},
                       ChildProcess::Options{true, {}});
        std::vector<std::string> out;
        while (auto l = p.readLine(5s))
            out.push_back(*l);
        EXPECT_EQ(p.waitExit(5s), 0) << c.arg;
        ASSERT_FALSE(out.empty()) << c.arg;
        EXPECT_EQ(out[0], c.firstLine);
        if (c.alsoSays) {
            std::string all;
            for (const auto& l : out)
                all += l + "\n";
            EXPECT_NE(all.find(c.alsoSays), std::string::npos) << all;
        }
    }
}

// `isdnta 2>&1 | head`: output to a pipe whose reader went is a write error
// for the program to handle, not a SIGPIPE that kills it; --version, which
// writes before anything else happens, says so by its exit code.
TEST(EndToEndProgramInfo, APipeWhoseReaderWentIsAWriteErrorNotTheEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const char* const program = ISDNTA_BIN;  // nothing that allocates after the fork
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(program, program, "--version", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + kExitTimeout;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "--version did not end";
        }
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
}

}  // namespace
}  // namespace isdnta::test
