// The fault table's rows (tests/support/FaultRows.h) whose point is the real
// window, the serial driver or the real binary: a device vanishing through
// the driver, an adapter that talks during the transfer (the serial thread's
// reads after each purge), a failure the adapter reports while the driver
// still holds lines, clicks and keys during a run, a file replaced by a
// FIFO, a value pasted through the clipboard, and the scan's hostile replies
// met by the binary; each against isdnta-sim on a pseudo-terminal through
// the real QSerialPort driver, offscreen. tests/scenario/FaultTableTest runs
// every row, these too, on the form in virtual time with the same checks.
// For every row: no crash; the outcome within a bound (a time-out on the
// awaited outcome, never an assertion of duration); the status line or a
// box saying what happened; the port closed; and a scan started by a click
// on COM PORT finding the adapter again, on a fresh emulator where the row
// had knobs. The rows whose runs end well are one run (their clicks, keys
// and file swap in it, on their echoing adapter), which stops once the
// adapter's image is the file's and the window says the file is out: the
// close box then, and it ends as an interrupted run does. Each of them
// runs to its end on its own in FaultTableTest.
//
// In-process: every row ends with that click, and most need the user before
// it (a file name typed in, Upgrade, the settings' OK, a pasted value), which
// a program in a child process offscreen cannot be given. So the window is
// built here exactly as main() builds it (qt::App), and the user's input goes
// through the real widgets. FaultMatrixBinary runs the scan's rows, which
// need no input until their outcome, with the real isdnta binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "qt/App.h"
#include "support/ChildProcess.h"
#include "support/CloseMidRun.h"
#include "support/FaultRows.h"
#include "support/ProcessEvents.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Texts.h"
#include "support/TraceLog.h"
#include "support/WindowRig.h"
#include "views/NotebookView.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using qt::test::processEventsUntil;

// Bounds on each awaited outcome, a few times what it takes on a busy
// machine: a scan with its settings read-back some 5 s; an upgrade run up to
// some 60 s (a 5 s wait before "AT", 3 s after the transfer, 12 s for a
// step that gets no answer).
constexpr int kScanLimitMs = 60000;
constexpr int kRunLimitMs = 120000;
constexpr auto kSimLimit = 20s;

const std::string kVersion = kFaultVersion;
const std::string kNewVersion = kFaultNewVersion;
const std::string kReady = english(msg::Ready);
const std::string kDetectError = english(msg::DetectError);
const std::string kThankYou = english(msg::UpgradeDone);
const std::string kOver = english(msg::UpgradeSent);
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The expected text's beginning where the line depends on the machine's
// pace: up to its first digit.
std::string beforeTheLine(const std::string& s) {
    return s.substr(0, s.find_first_of("0123456789"));
}

// A row's status or box text as the real run shows it.
void expectText(const FaultRow& r, const std::string& got, const std::string& want,
                const std::string& trace) {
    if (r.stopsAtOnce) {
        EXPECT_PRED2(startsWith, got, beforeTheLine(want)) << trace;
    } else if (r.prefixes) {
        EXPECT_PRED2(startsWith, got, want) << trace;
    } else {
        EXPECT_EQ(got, want) << trace;
    }
}

bool idle(TForm1& form) {
    return !form.Timer1.Enabled() && !form.Timer2.Enabled() && !form.Timer3.Enabled();
}

TraceLog::Check anyDialog() {
    return {"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }};
}

std::vector<FaultBox> dialogs(const TraceLog& t, std::size_t from) {
    std::vector<FaultBox> out;
    for (std::size_t i = from; i < t.lines().size(); ++i) {
        if (!t.lines()[i].contains("dialog"))
            continue;
        const std::string kind = TraceLog::text(t.lines()[i], "dialog");
        out.push_back({kind == "error"     ? DialogKind::Error
                       : kind == "warning" ? DialogKind::Warning
                                           : DialogKind::Question,
                       TraceLog::text(t.lines()[i], "text")});
    }
    return out;
}

// The last open or close of COM1 in the trace: "close", "open" or "".
std::string lastPortEvent(const TraceLog& t) {
    const auto& lines = t.lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string e = TraceLog::text(*it, "event");
        if (e == "open" || e == "close")
            return e;
    }
    return "";
}

// The row's file, written into `dir`, and the image the adapter should end
// up with.
struct Firmware {
    std::string path;
    std::string image;
};

Firmware firmware(const std::string& dir, const FaultRow& r) {
    std::vector<std::uint8_t> image;
    const std::string text = faultFirmware(r, image);
    Firmware fw{dir + "/fw.abs", std::string(image.begin(), image.end())};
    std::ofstream(fw.path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    return fw;
}

// Closes every message box as soon as it shows, as a user pressing OK (or
// Yes or No to a question); the trace has said what it held.
class BoxCloser {
  public:
    explicit BoxCloser(bool yes = false) {
        QObject::connect(&poll_, &QTimer::timeout, [yes] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                if (QAbstractButton* answer = box->button(yes ? QMessageBox::Yes : QMessageBox::No))
                    answer->click();
                else
                    box->accept();
            }
        });
        poll_.start(10);
    }
    void stop() { poll_.stop(); }

  private:
    QTimer poll_;
};

// One run of the window matrix: a row, or the rows whose runs end well
// together, each one's user input in the same run and their knobs on the
// same adapter. Each shows the same outcome, the file's image in and the
// window saying so, on the same kind of run.
struct MatrixRun {
    FaultRow row;
    std::vector<FaultAct> acts;
    bool does(FaultAct a) const { return std::find(acts.begin(), acts.end(), a) != acts.end(); }
};

void PrintTo(const MatrixRun& r, std::ostream* os) {
    *os << r.row.name;
}

std::string matrixRunName(const testing::TestParamInfo<MatrixRun>& p) {
    return p.param.row.name;
}

// The window rows; those that end well in one run, named by all of theirs
// ("DoubleClickOnUpgradeAndEchoesEachRecord...").
std::vector<MatrixRun> windowRuns() {
    std::vector<MatrixRun> out;
    std::optional<MatrixRun> good;
    for (const FaultRow& r : faultRowsFor(faultOtherRows(), FaultReal::Window)) {
        if (!r.upgraded || r.box || r.file != FaultFile::Small ||
            (good && r.status != good->row.status)) {
            out.push_back({r, {r.act}});
            continue;
        }
        if (!good) {
            good = MatrixRun{r, {r.act}};
            continue;
        }
        FaultRow& g = good->row;
        g.name += "And" + r.name;
        if (!r.knobs.empty())
            g.knobs += (g.knobs.empty() ? "" : ",") + r.knobs;
        g.adapterWaits = g.adapterWaits || r.adapterWaits;
        good->acts.push_back(r.act);
    }
    if (good)
        out.push_back(*good);
    return out;
}

class FaultMatrixBase : public ScratchDirTest {
  protected:
    FaultMatrixBase() : ScratchDirTest("matrix") {}

    void SetUp() override {
        ScratchDirTest::SetUp();
        link_ = dir_ + "/com1";
    }
    void TearDown() override {
        sim_.reset();
        ScratchDirTest::TearDown();
    }

    void startSim(const std::string& knobs) {
        std::vector<std::string> argv{ISDNTA_SIM_BIN,      "--link",    link_,    "--image",
                                      dir_ + "/image.bin", "--version", kVersion, "--new-version",
                                      kNewVersion};
        if (!knobs.empty())
            argv.insert(argv.end(), {"--knobs", knobs});
        sim_ = std::make_unique<ChildProcess>(argv, ChildProcess::EnvChanges{},
                                              ChildProcess::Options{true, {}});
        ASSERT_TRUE(sim_->readLine(kSimLimit).has_value()) << "isdnta-sim did not start";
    }
    // Ends it cleanly (it removes its link), or finds it gone.
    void stopSim() {
        sim_->signal(SIGTERM);
        EXPECT_TRUE(sim_->waitExit(kSimLimit).has_value());
        sim_.reset();
    }

    std::string link_;
    std::unique_ptr<ChildProcess> sim_;
};

class FaultMatrix : public FaultMatrixBase, public testing::WithParamInterface<MatrixRun> {};

void click(qt::MainWindow& window, const std::string& control) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window, control));
}

QLineEdit* lineEdit(qt::MainWindow& window, const std::string& control) {
    return qobject_cast<QLineEdit*>(window.views().widget(control));
}

TEST_P(FaultMatrix, SaysWhatHappenedClosesThePortAndFindsTheAdapterAgain) {
    const MatrixRun& run = GetParam();
    const FaultRow& c = run.row;
    startSim(c.knobs);
    ASSERT_FALSE(HasFatalFailure());
    const Firmware fw = firmware(dir_, c);

    TraceLog trace(dir_ + "/trace.jsonl");
    // COM1 is the pseudo-terminal and no other port exists.
    qt::App app(run.does(FaultAct::UpgradeTyping) ? std::vector<std::string>{"DEBUG"}
                                                  : std::vector<std::string>{},
                windowEnvironment(dir_ + "/trace.jsonl", 1, link_));
    TForm1& form = app.form();
    qt::MainWindow& window = app.window();
    BoxCloser closer(c.answerYes);
    app.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const bool scanned = processEventsUntil(
        [&] { return idle(form) && form.Panel14.Text() == kReady; }, kScanLimitMs);
    ASSERT_TRUE(scanned) << "the start-up scan did not end: " << form.Panel14.Text();
    // The scan's faults meet the real binary (FaultMatrixBinary); here the
    // adapter is found first.
    ASSERT_EQ(form.Panel7.Text(), kVersion) << "the start-up scan found no adapter";
    ASSERT_TRUE(trace.read());
    std::size_t from = trace.lines().size();

    if (!run.does(FaultAct::Write)) {
        QLineEdit* edit = lineEdit(window, "Edit1");
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(fw.path));
        ASSERT_EQ(form.Edit1.Text(), fw.path);
        click(window, "UPGRADE");
        if (run.does(FaultAct::UpgradeSwap)) {
            // Read again, a FIFO without a writer would block the window.
            std::filesystem::remove(fw.path);
            ASSERT_EQ(::mkfifo(fw.path.c_str(), 0600), 0);
        }
        // Clicks, and keys typed into the terminal, while ATUPG, Y and the
        // file are under way.
        for (int wait : kDuringTheRunMs) {
            processEventsUntil([] { return false; }, wait);
            if (run.does(FaultAct::UpgradeTwice)) {
                click(window, "UPGRADE");
                click(window, "SpeedButton1");
            }
            if (run.does(FaultAct::UpgradeTyping)) {
                QWidget* memo = window.views().widget("Memo1");
                ASSERT_NE(memo, nullptr);
                QTest::keyClicks(memo, QStringLiteral("ATI0\r"));
            }
        }
    } else {
        auto* tabs = dynamic_cast<qt::NotebookView*>(window.views().view("TabUpGrade"))->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(form.TabUpGrade.ItemIndex(), 1);
        if (!c.pasted.empty()) {
            QLineEdit* spid = lineEdit(window, "SPID1");
            ASSERT_NE(spid, nullptr);
            QGuiApplication::clipboard()->setText(QString::fromStdString(c.pasted));
            spid->setFocus();
            spid->selectAll();
            QTest::keyClick(spid, Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(form.SPID1.Text(), c.pasted);
        }
        click(window, "SetPots");
        ASSERT_TRUE(form.PotsSet.Visible());
        click(window, "Button2");
    }
    if (c.upgraded) {
        // The image in, exact, and the window saying the file is out: what
        // these rows are for. The run's end (the thanks, the new version,
        // the next scan finding it) is FaultTableTest's and, through this
        // window, WindowUpgradeTest's.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return form.Panel14.Text() == kOver && readAll(dir_ + "/image.bin") == fw.image;
            },
            kRunLimitMs))
            << "not sent: " << form.Panel14.Text() << "; files kept in " << dir_;
        ASSERT_TRUE(trace.read()) << "not JSON: " << trace.badLine();
        EXPECT_TRUE(dialogs(trace, from).empty()) << trace.tail();
        EXPECT_TRUE(form.Comm1.isOpen());
        closer.stop();
        closeMidRun(app, "COM1", dir_ + "/trace.jsonl");
        return;
    }
    ASSERT_TRUE(processEventsUntil([&] { return idle(form); }, kRunLimitMs))
        << "not over: " << form.Panel14.Text();

    ASSERT_TRUE(trace.read()) << "not JSON: " << trace.badLine();
    expectText(c, form.Panel14.Text(), c.status, trace.tail());
    if (!c.words.empty()) {
        EXPECT_NE(form.Panel14.Text().find("\"" + c.words + "\""), std::string::npos)
            << form.Panel14.Text();
    }
    if (!c.hint.empty()) {
        EXPECT_NE(form.Panel14.Hint().find(c.hint), std::string::npos) << form.Panel14.Hint();
    }
    const std::vector<FaultBox> shown = dialogs(trace, from);
    std::vector<FaultBox> boxes;
    for (const auto& b : {c.box, c.thenBox})
        if (b)
            boxes.push_back(*b);
    ASSERT_EQ(shown.size(), boxes.size()) << trace.tail();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(shown[i].kind, boxes[i].kind);
        expectText(c, shown[i].text, boxes[i].text, trace.tail());
    }
    if (c.stopsAtOnce) {
        // From the last line sent to the port's close.
        double lastTx = -1, closed = -1;
        for (std::size_t i = from; i < trace.lines().size(); ++i) {
            const QJsonObject& o = trace.lines()[i];
            const std::string e = TraceLog::text(o, "event");
            if (e == "tx")
                lastTx = o.value("t").toDouble();
            else if (e == "close")
                closed = o.value("t").toDouble();
        }
        ASSERT_GE(lastTx, 0);
        EXPECT_GE(closed, lastTx);
        EXPECT_LE(closed - lastTx, 1000) << trace.tail();
        EXPECT_FALSE(trace.any(TraceLog::control("Panel14", "Caption", kThankYou)));
        EXPECT_FALSE(trace.any(TraceLog::control("Panel14", "Caption", kOver)));
    }
    if (c.portUnopened) {
        for (std::size_t i = from; i < trace.lines().size(); ++i)
            EXPECT_NE(TraceLog::text(trace.lines()[i], "event"), "open") << trace.tail();
    }
    EXPECT_EQ(form.Comm1.isOpen(), c.portLeftOpen);
    if (!c.portLeftOpen) {
        EXPECT_NE(lastPortEvent(trace), "open") << trace.tail();
    }
    if (c.upgraded) {
        EXPECT_EQ(form.Panel9.Text(), kNewVersion);
        EXPECT_TRUE(readAll(dir_ + "/image.bin") == fw.image)
            << "the adapter's image differs from the file's; files kept in " << dir_;
    }

    // The next scan, on a fresh adapter where this one was made to misbehave
    // (which has the old version again).
    const bool fresh = !c.knobs.empty() || c.adapterWaits;
    if (fresh) {
        stopSim();
        startSim("");
        ASSERT_FALSE(HasFatalFailure());
    }
    from = trace.lines().size();
    // COM PORT is on the upgrade tab: a user comes back to it first.
    auto* tabBar = dynamic_cast<qt::NotebookView*>(window.views().view("TabUpGrade"))->tabBar();
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(0).center());
    ASSERT_EQ(form.TabUpGrade.ItemIndex(), 0);
    click(window, "Label1");
    // The scan has started: the next wait is for its end, not for a status
    // line that still reads as ready from before.
    ASSERT_EQ(form.Timer1.HandlerName(), "Timer1Timer");
    ASSERT_TRUE(form.Timer1.Enabled());
    ASSERT_TRUE(processEventsUntil([&] { return idle(form) && form.Panel14.Text() == kReady; },
                                   kScanLimitMs))
        << "the next scan did not end: " << form.Panel14.Text();
    ASSERT_TRUE(trace.read());
    EXPECT_EQ(form.Panel7.Text(), c.upgraded && !fresh ? kNewVersion : kVersion) << trace.tail();
    EXPECT_TRUE(dialogs(trace, from).empty()) << trace.tail();
    EXPECT_FALSE(form.Comm1.isOpen());
    EXPECT_EQ(lastPortEvent(trace), "close") << trace.tail();
}

// The real binary meets the scan's faults in its start-up scan. Without a
// user the box stays open; SIGTERM still ends the program normally.
class FaultMatrixBinary : public FaultMatrixBase, public testing::WithParamInterface<FaultRow> {};

TEST_P(FaultMatrixBinary, SaysWhatHappenedAndClosesThePort) {
    const FaultRow& c = GetParam();
    startSim(c.knobs);
    ASSERT_FALSE(HasFatalFailure());
    ChildProcess app({ISDNTA_BIN}, childEnvironment(dir_ + "/trace.jsonl", 1, link_),
                     {false, dir_});
    ASSERT_TRUE(app.started());

    TraceLog trace(dir_ + "/trace.jsonl");
    auto over = [&] {
        return trace.lastValue("Panel14", "Caption") == kReady && lastPortEvent(trace) == "close" &&
               (!c.box || trace.any(anyDialog()));
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScanLimitMs);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < end && !app.waitExit(0ms)) {
        ended = trace.read() && over();
        std::this_thread::sleep_for(50ms);
    }
    app.signal(SIGTERM);
    const auto rc = app.waitExit(10s);
    trace.read();
    ASSERT_TRUE(ended) << "no outcome; trace " << dir_ << ":\n" << trace.tail();
    const std::vector<FaultBox> shown = dialogs(trace, 0);
    ASSERT_EQ(shown.size(), c.box ? 1u : 0u) << trace.tail();
    if (c.box) {
        EXPECT_EQ(shown.front().kind, c.box->kind);
        EXPECT_EQ(shown.front().text, c.box->text);
    }
    EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(Scan, FaultMatrixBinary,
                         testing::ValuesIn(faultRowsFor(faultScanRows(), FaultReal::Binary)),
                         faultRowName);
INSTANTIATE_TEST_SUITE_P(Other, FaultMatrix, testing::ValuesIn(windowRuns()), matrixRunName);

}  // namespace
}  // namespace isdnta::test
