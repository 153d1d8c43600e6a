// What the form tells of a run as it goes (form/Progress.h), in virtual
// time: the sequence a listener hears for a scan, a good upgrade, a settings
// read and write, and runs that are refused or fail, as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/Rig.h"
#include "support/SRecords.h"

namespace isdnta::test {
namespace {

using sim::AdapterOptions;
using Step = AdapterOptions::Step;

// The path at which each case puts a whole file and which the upgrade jobs type in. The "no file"
// case types another path, where nothing was put.
const char* const kFile = "/fw/new.abs";

const char* endWord(RunOutcome::End e) {
    using End = RunOutcome::End;
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a newly added end. The "?" after the switch is reached only by a value outside the list.
    switch (e) {
        case End::None:
            return "none";
        case End::Done:
            return "done";
        case End::FileRefused:
            return "file refused";
        case End::NoPort:
            return "no port";
        case End::StepFailed:
            return "step failed";
        case End::FileError:
            return "file error";
        case End::Refused:
            return "refused";
        case End::HungUp:
            return "hung up";
        case End::Stopped:
            return "stopped";
        case End::NoBackup:
            return "no backup";
    }
    return "?";
}

// Each thing told as a row of the table. A transfer's gauge moves and its
// "Loading ...i/n" texts (one a line each) are summed up in one row; the
// time left is kept apart, as it is told each second.
struct Told : ProgressListener {
    // In the order told, which is what the table compares. The last row may still change while a
    // transfer goes on.
    std::vector<std::string> rows;
    std::vector<Millis> left;

    void identified(const progress::Identified& id) override {
        // The port's reply stands in quotes, and " adapter" follows only if the form took the
        // device for one, so a row tells both what was shown and how it was judged.
        add("identified COM" + std::to_string(id.port) + " \"" + id.shown + "\"" +
            (id.adapter ? " adapter" : ""));
    }
    void reached(Milestone m) override { add(milestoneWord(m)); }
    void step(const progress::Step& s) override {
        add("step " + std::to_string(s.index) + " " + s.command + " (" + s.word + ")");
    }
    // Told true once ATUPG is through and false after the whole file is sent. Between the two a
    // failure's outcome carries ", erased": silence at Y has it, silence at N does not.
    void erased(bool now) override { add(now ? "erased" : "not erased"); }
    void line(const progress::Line& at) override {
        // Must come before the fields are set, since beginning a new row zeroes them.
        transfer();
        // Lines count from 1, so 0 means no gauge told yet in this transfer. Only the first is
        // kept here: gauges 2, 3 ... 105 of 514 end as "2..105/514".
        if (firstLine_ == 0)
            firstLine_ = at.line;
        lastLine_ = at.line;
        lines_ = at.lines;
        summary();
    }
    void status(const progress::Status& s) override {
        // A status without the count flag is a row of its own, with its text. One with it only
        // raises the number counted, and its text is dropped.
        if (!s.count) {
            add("status \"" + s.text + "\"");
            return;
        }
        transfer();
        // Kept apart from the gauge because the two may differ: in the case with ERROR, 104 lines
        // are counted while the gauge already stands at 105.
        ++counted_;
        summary();
    }
    void timeLeft(Millis ms) override { left.push_back(ms); }
    // Each part is added only if the outcome has it, so a missing part is checked too: the good
    // upgrade ends "done at ATZ" with a version but no line, as its line is 0.
    void outcome(const RunOutcome& o) override {
        std::string row = std::string("outcome ") + endWord(o.end);
        if (!o.step.empty())
            row += " at " + o.step;
        if (o.line > 0)
            row += " line " + std::to_string(o.line) + "/" + std::to_string(o.lines);
        if (o.erased)
            row += ", erased";
        if (!o.version.empty())
            row += ", now \"" + o.version + "\"";
        add(row);
    }
    // Shared by reached() and Window::wait(), which finds a milestone by comparing whole rows with
    // this word. A milestone not named here would read "run ended".
    static std::string milestoneWord(Milestone m) {
        return m == Milestone::ScanEnded   ? "scan ended"
               : m == Milestone::WalkEnded ? "walk ended"
                                           : "run ended";
    }

  private:
    void add(std::string row) { rows.push_back(std::move(row)); }
    // The transfer's row, begun if the last row is another.
    void transfer() {
        // Only the start is compared, as summary() has by then rewritten the rest. A row of
        // another kind in the midst of a transfer would split it in two, each with its own counts,
        // and so fail the table.
        if (!rows.empty() && rows.back().starts_with("transfer"))
            return;
        // A placeholder: both callers go on to summary(), which replaces it with the full text.
        rows.emplace_back("transfer");
        firstLine_ = lastLine_ = lines_ = counted_ = 0;
    }
    void summary() {
        // Overwrites the last row, so transfer() must have run just before; otherwise another kind
        // of row would be lost.
        rows.back() = "transfer: counted " + std::to_string(counted_) + ", gauge " +
                      std::to_string(firstLine_) + ".." + std::to_string(lastLine_) + "/" +
                      std::to_string(lines_);
    }
    int firstLine_ = 0, lastLine_ = 0, lines_ = 0, counted_ = 0;
};

// The window's form in virtual time, a user at it: a scan (which reads the
// adapter's settings), then the job.
struct Window {
    explicit Window(const AdapterOptions& o) {
        rig.ports.add(3, o);
        // With AUTOOFF the scan at start-up opens no port, so the adapter on COM3 is first met by
        // the scan the test clicks for.
        rig.start({"AUTOOFF"});
        rig.form->addProgressListener(told);
        f = rig.form.get();
    }
    // Until the form tells `m`, within ten virtual minutes.
    void wait(Milestone m) {
        // Only rows told after this call count. The scan tells "walk ended" too, and without this
        // mark the wait for a settings write would be met at once by that older row.
        const std::size_t from = told.rows.size();
        const std::string word = Told::milestoneWord(m);
        // A failed ASSERT leaves only this function, not the test: the caller goes on and compares
        // the rows told so far.
        ASSERT_TRUE(rig.loop.runUntil(
            [&] {
                // Searched from an index, not a kept iterator, as the rows grow while the loop
                // runs and may move in memory.
                return std::find(told.rows.begin() + from, told.rows.end(), word) !=
                       told.rows.end();
            },
            600000))
            << "never told: " << word;
        // One second more, so that a row told late or twice after the milestone lands in the
        // table's comparison.
        rig.loop.runFor(1000);
    }
    Rig rig;
    TForm1* f = nullptr;
    Told told;
};

// The rows an upgrade begins with: the erase, and then the transfer.
const std::vector<std::string> kToErase = {
    "step 0 ATUPG (erase)",
    "erased",
    "step 1 Y (erase)",
    "status \"Erasing .......\"",
};

// Takes both lists by value, so the shared beginnings stay unchanged for the other cases.
std::vector<std::string> rows(std::vector<std::string> head, std::vector<std::string> rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

// Built from the list above when the program starts, in order of definition. It must stay below
// kToErase, and kToRestart below it, or an unbuilt list would be read.
const std::vector<std::string> kToTransfer =
    rows(kToErase, {"step 2 SEND3 (transfer)", "status \"Upgrade now please wait ....\""});

// A whole file sent (514 lines, the first line's gauge already there), and
// the restart's steps begun.
const std::vector<std::string> kToRestart =
    rows(kToTransfer, {
                          "transfer: counted 514, gauge 2..514/514",
                          "status \"Upgrade over,wait for reset card....\"",
                          "not erased",
                          "step 3 N (restart)",
                          "step 4 AT (restart)",
                      });

// UpgradeNoFile is a job of its own because it is refused before a run begins and so never tells
// "run ended".
enum class Job { Scan, Upgrade, UpgradeNoFile, Write };

struct Case {
    const char* name;
    // Alters the adapter's default options; an empty one leaves a well-behaved adapter.
    std::function<void(AdapterOptions&)> knob;
    Job job;
    std::vector<std::string> told;  // a job's rows after the scan's; a scan's all
};

TEST(Progress, RunsTellTheirStepsLinesStatusAndOutcome) {
    const Case cases[] = {
        {"scan",
         [](AdapterOptions&) {},
         Job::Scan,
         {
             "status \"Detecting COM1...\"",
             "status \"Detecting COM2...\"",
             "status \"Detecting COM3...\"",
             "identified COM3 \"ISDN TA V2.23 (emulated)\" adapter",
             "walk ended",
             "status \"Detecting COM9...\"",
             "status \"Select COM PORT and FILE,Press [UPGRADE]...\"",
             "scan ended",
         }},
        {"good upgrade", [](AdapterOptions&) {}, Job::Upgrade,
         rows(kToRestart,
              {
                  "step 5 ATI0 (check)",
                  "step 6 ATH3 (check)",
                  "step 7 ATZ (check)",
                  "status \"Upgrade over . Thank you !!\"",
                  "outcome done at ATZ, now \"ISDN TA V2.24 (emulated)\"",
                  "run ended",
              })},
        {"settings write",
         [](AdapterOptions&) {},
         Job::Write,
         {
             "status \"Settings written and stored by the adapter.\"",
             "walk ended",
         }},
        {"no file",
         [](AdapterOptions&) {},
         Job::UpgradeNoFile,
         {
             "status \"File not found ?!\"",
             "outcome file refused",
         }},
        {"ATUPG refused",
         [](auto& o) { o.upgradeStart = AdapterOptions::UpgradeStart::Refuse; },
         Job::Upgrade,
         {
             "step 0 ATUPG (erase)",
             "outcome step failed at ATUPG",
             "run ended",
         }},
        {"silent at Y", [](auto& o) { o.mute = Step::Y; }, Job::Upgrade,
         rows(kToErase,
              {
                  "status \"UPGRADE ERROR.\"",
                  "outcome step failed at Y, erased",
                  "run ended",
              })},
        {"ERROR in the transfer", [](auto& o) { o.errorAt = 100; }, Job::Upgrade,
         rows(kToTransfer,
              {
                  "transfer: counted 104, gauge 2..105/514",
                  "status \"UPGRADE ERROR after line 104/514: the adapter said \"ERROR\".\"",
                  "outcome refused at SEND3 line 105/514, erased",
                  "run ended",
              })},
        {"gone in the transfer", [](auto& o) { o.vanishAfter = 200; }, Job::Upgrade,
         rows(kToTransfer,
              {
                  "transfer: counted 199, gauge 2..200/514",
                  "status \"Device hung up or unplugged at line 200/514. Port closed.\"",
                  "outcome hung up at SEND3 line 200/514, erased",
                  "run ended",
              })},
        {"silent at N", [](auto& o) { o.mute = Step::N; }, Job::Upgrade,
         rows(kToRestart,
              {
                  "status \"UPGRADE ERROR.\"",
                  "outcome step failed at AT",
                  "run ended",
              })},
        {"a write line refused",
         [](auto& o) { o.errorFor = {"ATSPID0="}; },
         Job::Write,
         {
             "walk ended",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterOptions o;
        // Must come before the window is built, as its constructor plugs in the adapter with these
        // options.
        c.knob(o);
        Window w(o);
        // As srec_cat writes 16 KiB: 512 records of 32 bytes, a header and an end.
        w.rig.system.put(kFile, srecordFile(testImage(16 * 1024), 32));
        w.f->Label1.userClick();
        w.wait(Milestone::ScanEnded);
        // Every job begins with a scan, but its rows are compared only in the scan case; the
        // others start after them.
        const std::size_t scanned = c.job == Job::Scan ? 0 : w.told.rows.size();
        const std::size_t leftBefore = w.told.left.size();
        switch (c.job) {
            case Job::Scan:
                break;
            case Job::Upgrade:
            case Job::UpgradeNoFile:
                w.f->Edit1.userEdit(c.job == Job::Upgrade ? kFile : "/fw/missing.abs");
                w.f->UPGRADE.userClick();
                // Without a file there is no milestone to wait for: the wait would run out its ten
                // minutes and fail. The refusal has to be told by the time the click returns.
                if (c.job == Job::Upgrade)
                    w.wait(Milestone::RunEnded);
                break;
            case Job::Write:
                w.f->SPID1.userEdit("0123");
                w.f->Button2.userClick();
                w.wait(Milestone::WalkEnded);
                break;
        }
        const std::vector<std::string> rows(w.told.rows.begin() + std::ptrdiff_t(scanned),
                                            w.told.rows.end());
        // Compares the whole list, so an extra, missing or misplaced row fails as well as a wrong
        // one.
        EXPECT_EQ(rows, c.told);
        // The count under the gauge: told in an upgrade's steps only, and
        // gone at their end.
        const std::vector<Millis> left(w.told.left.begin() + std::ptrdiff_t(leftBefore),
                                       w.told.left.end());
        if (c.job == Job::Upgrade) {
            // At least one time and then the closing -1, even where ATUPG is refused at once. It
            // is an ASSERT because back() on an empty list is undefined.
            ASSERT_GE(left.size(), 2u);
            EXPECT_EQ(left.back(), -1);
        } else {
            EXPECT_TRUE(left.empty());
        }
    }
}

}  // namespace
}  // namespace isdnta::test
