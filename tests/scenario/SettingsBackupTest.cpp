// The settings kept across an upgrade, in virtual time: read and saved before
// ATUPG, read again and compared after a good run, the upgrade going on when
// the adapter answers no query, stopping before the erase where the copy
// cannot be saved unless the user goes on, and the restore button's write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <tuple>

#include "support/FrontPorts.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Texts.h"
#include "upgrade/Schedule.h"

namespace isdnta::test {
namespace {

using sim::AdapterOptions;
using sim::AdapterSettings;

const char* const kFile = "/fw/new.abs";
constexpr std::time_t kNoon = 1765713302;  // 2025-12-14 11:55:02 UTC

// Every setting away from the power-up defaults.
AdapterSettings custom() {
    AdapterSettings s;
    s.switchType = 2;
    s.spid = {"0123", ""};
    s.incoming[0] = {"111", "9"};
    s.standby = 9;
    s.uLaw = true;
    return s;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsBackup : public ScratchDirTest {
  protected:
    SettingsBackup() : ScratchDirTest("backup") {}
    TForm1& start(AdapterOptions o, bool folder = true) {
        ::setenv("TZ", "UTC", 1);
        rig.system.put(kFile, srecordFile(testImage(8 * 16)));
        adapter = &rig.ports.add(3, std::move(o));
        f = &rig.start({"AUTOOFF"});
        if (folder)
            f->setSettingsBackupFolder(dir_ + "/settings");
        f->wallClock = [] { return kNoon; };
        rig.loop.runFor(1000);
        rig.dialogs.shown.clear();
        f->Edit1.setText(kFile);
        f->ComPort.setText("COM3");
        return *f;
    }
    void upgrade() {
        f->UPGRADE.userClick();
        rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000);
    }
    // When each command went out, in order.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& r : rig.events(PortEvent::Tx))
            if (r.bytes.size() > 1 && r.bytes.back() == '\r')
                out.push_back(r.bytes.substr(0, r.bytes.size() - 1));
        return out;
    }
    std::string saved() const { return dir_ + "/settings/COM3-20251214-115502.profile"; }
    Rig rig;
    sim::Adapter* adapter = nullptr;
    TForm1* f = nullptr;
};

TEST_F(SettingsBackup, IsReadAndSavedBeforeAtupgAndFoundKept) {
    AdapterOptions o;
    o.settings = custom();
    start(o);
    f->UPGRADE.userClick();
    EXPECT_EQ(f->Label22.Text(), english(msg::BackupReading));
    rig.runUntilUpgradeSteps();
    // Saved by the time the steps start, ATUPG not yet sent.
    ASSERT_TRUE(std::filesystem::exists(saved()));
    const std::vector<std::string> read = commands();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front(), "ATP?");
    EXPECT_EQ(std::count(read.begin(), read.end(), "ATUPG"), 0);
    const ParsedProfile p = parseProfile(fileText(saved()));
    EXPECT_TRUE(p.problems.empty());
    EXPECT_EQ(p.profile.switchType, 2);
    EXPECT_EQ(p.profile.dialStandby, 9);
    EXPECT_EQ(p.profile.msn[0], "111");
    EXPECT_EQ(p.profile.sad[0], "9");
    EXPECT_NE(fileText(saved()).find("isdnta settings set --port COM3"), std::string::npos);

    rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000);
    EXPECT_TRUE(adapter->upgraded());
    EXPECT_EQ(f->runOutcome().end, TForm1::RunOutcome::End::Done);
    EXPECT_EQ(f->Panel14.Text(), english(msg::UpgradeDone));
    const auto& b = f->settingsBackup();
    EXPECT_TRUE(b.compared);
    EXPECT_TRUE(b.changes.empty());
    EXPECT_EQ(f->Label22.Text(), formatEntry(english(msg::SettingsKept), saved().c_str()));
    EXPECT_FALSE(f->Button6.Visible());
    EXPECT_TRUE(rig.dialogs.shown.empty());
    // The read after the steps: the queries follow ATZ.
    const std::vector<std::string> all = commands();
    const auto atz = std::find(all.begin(), all.end(), "ATZ");
    ASSERT_NE(atz, all.end());
    EXPECT_EQ(*(atz + 1), "ATP?");
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_EQ(f->Timer1.HandlerName(), "SendCMD");
}

struct LossCase {
    const char* knob;
    std::vector<TForm1::SettingsBackup::Change> changes;
    std::vector<std::string> boxLines;  // between the head and the restore line
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.knob;
}

class SettingsBackupLost : public SettingsBackup, public testing::WithParamInterface<LossCase> {};

TEST_P(SettingsBackupLost, AreListedOldToNewAndTheRestoreButtonWritesThemBack) {
    AdapterOptions o;
    std::string why;
    ASSERT_TRUE(sim::parseAdapterOptions(GetParam().knob, o, &why)) << why;
    o.settings = custom();
    start(o);
    upgrade();
    const auto& b = f->settingsBackup();
    ASSERT_TRUE(b.compared);
    ASSERT_EQ(b.changes.size(), GetParam().changes.size());
    for (std::size_t i = 0; i < b.changes.size(); ++i) {
        EXPECT_EQ(b.changes[i].key, GetParam().changes[i].key);
        EXPECT_EQ(b.changes[i].before, GetParam().changes[i].before);
        EXPECT_EQ(b.changes[i].after, GetParam().changes[i].after);
    }
    std::string box = english(msg::SettingsChangedHead);
    for (const std::string& line : GetParam().boxLines)
        box += "\r" + line;
    box += "\r" + formatEntry(english(msg::RestoreWhat), saved().c_str());
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Warning);
    EXPECT_EQ(rig.dialogs.shown[0].text, box);
    EXPECT_EQ(f->Label22.Text(), formatEntry(english(msg::SettingsChanged),
                                             static_cast<int>(GetParam().changes.size())));
    EXPECT_TRUE(f->Button6.Visible());
    EXPECT_TRUE(f->Button6.Enabled());
    EXPECT_EQ(f->Button6.Text(), english(msg::RestoreButton));

    // One click writes the saved profile back; the adapter stores it.
    f->Button6.userClick();
    rig.loop.runUntil([&] { return !f->settingsWalkRunning(); }, 60000);
    EXPECT_EQ(adapter->stored(), custom());
    EXPECT_EQ(f->Panel14.Text(), english(msg::SettingsStored));
}

INSTANTIATE_TEST_SUITE_P(
    Range, SettingsBackupLost,
    testing::Values(
        LossCase{"losesettings=standby", {{"dial_standby", 3, "9", "5"}}, {"Dial Standby: 9 -> 5"}},
        LossCase{"losesettings=numbers",
                 {{"msn1", 6, "\"111\"", "\"1234567\""}, {"sad1", 7, "\"9\"", "\"\""}},
                 {"POTS1 MSN: \"111\" -> \"1234567\"", "POTS1 SAD: \"9\" -> \"\""}},
        LossCase{"losesettings",
                 {{"switch_type", 0, "China", "Euro ISDN"},
                  {"spid1", 1, "\"0123\"", "\"\""},
                  {"dial_standby", 3, "9", "5"},
                  {"codec", 4, "u-Law", "A-Law"},
                  {"msn1", 6, "\"111\"", "\"1234567\""},
                  {"sad1", 7, "\"9\"", "\"\""}},
                 {"Country Type: China -> Euro ISDN", "SPID1: \"0123\" -> \"\"",
                  "Dial Standby: 9 -> 5", "Codec: u-Law -> A-Law",
                  "POTS1 MSN: \"111\" -> \"1234567\"", "POTS1 SAD: \"9\" -> \"\""}}));

struct NotSavedCase {
    const char* name;
    const char* knobs;
    bool folder;         // a folder is set
    bool folderIsFile;   // and a file stands in its place
    std::string why;     // the reason Label22 gives
    bool comparedAfter;  // the read worked, so the run compares
};

class SettingsBackupNotSaved : public SettingsBackup,
                               public testing::WithParamInterface<NotSavedCase> {};

TEST_P(SettingsBackupNotSaved, TheUpgradeStillRunsAndSaysSo) {
    const NotSavedCase& c = GetParam();
    AdapterOptions o;
    std::string why;
    ASSERT_TRUE(sim::parseAdapterOptions(c.knobs, o, &why)) << why;
    start(o, c.folder);
    if (c.folderIsFile)
        std::ofstream(dir_ + "/settings") << "not a folder";
    upgrade();
    EXPECT_EQ(f->runOutcome().end, TForm1::RunOutcome::End::Done);
    EXPECT_TRUE(adapter->upgraded());
    const std::string& want = c.why;
    EXPECT_TRUE(rig.dialogs.shown.empty());
    const auto& b = f->settingsBackup();
    EXPECT_EQ(b.saved, TForm1::SettingsBackup::Saved::No);
    EXPECT_EQ(b.why, want);
    EXPECT_EQ(b.compared, c.comparedAfter);
    EXPECT_EQ(f->Label22.Text(), formatEntry(english(msg::BackupNotSaved), want.c_str()));
    EXPECT_FALSE(std::filesystem::exists(saved()));
}

const std::string kAllQueriesUnanswered =
    "noreply=ATP?,noreply=ATSPID0?,noreply=ATSPID1?,noreply=AT&ZI0?,noreply=AT&ZI1?,"
    "noreply=AT&ZO0?,noreply=AT&ZO1?,noreply=ATSTBY?,noreply=ATCODEC?,noreply=AT&N?";

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBackupNotSaved,
    testing::Values(NotSavedCase{"NoAnswer", kAllQueriesUnanswered.c_str(), true, false,
                                 english(msg::NoSettingsAnswer), false},
                    NotSavedCase{"NoAnswerAndNoPlace", kAllQueriesUnanswered.c_str(), true, true,
                                 english(msg::NoSettingsAnswer), false},
                    NotSavedCase{"NoFolder", "", false, false, english(msg::NoBackupFolder), true}),
    [](const auto& i) { return std::string(i.param.name); });

// Places that cannot take the copy, each made under the scratch folder (or
// a system path): the folder to give, and the system's words for it.
struct NoPlaceCase {
    const char* name;
    std::function<std::string(const std::string& dir)> make;
    std::string reason;  // after "<folder> could not be written: "
};

void PrintTo(const NoPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

const NoPlaceCase kNoPlaces[] = {
    {"RegularFile",
     [](const std::string& d) {
         std::ofstream(d + "/settings") << "not a folder";
         return d + "/settings";
     },
     "not a folder"},
    {"UnderARegularFile",
     [](const std::string& d) {
         std::ofstream(d + "/file") << "not a folder";
         return d + "/file/settings";
     },
     "Not a directory"},
    {"DevNull", [](const std::string&) { return std::string("/dev/null"); }, "not a folder"},
    {"Fifo",
     [](const std::string& d) {
         ::mkfifo((d + "/fifo").c_str(), 0600);
         return d + "/fifo";
     },
     "not a folder"},
    {"ProcSelf", [](const std::string&) { return std::string("/proc/self"); }, ""},
    {"LinkLoop",
     [](const std::string& d) {
         std::filesystem::create_directory_symlink(d + "/loop", d + "/loop");
         return d + "/loop";
     },
     "not a folder"},
    {"EveryNameTaken",
     [](const std::string& d) {
         std::filesystem::create_directory(d + "/full");
         for (int n = 1; n <= 1000; ++n)
             std::ofstream(d + "/full/COM3-20251214-115502" +
                           (n == 1 ? "" : "-" + std::to_string(n)) + ".profile");
         return d + "/full";
     },
     "File exists"},
    // No state folder could be found (no HOME): the frontend gives nothing.
    {"NoFolderFound", [](const std::string&) { return std::string(); }, ""},
};

// How the run is told to treat a copy it cannot save: the window's box
// answered No or Yes, or the shell's choice made beforehand.
struct NoPlaceMode {
    const char* name;
    TForm1::WithoutBackup mode;
    std::optional<bool> answer;  // the box's answer; nothing: no box
    bool upgrades;
};

const NoPlaceMode kNoPlaceModes[] = {
    {"AskedNo", TForm1::WithoutBackup::Ask, false, false},
    {"AskedYes", TForm1::WithoutBackup::Ask, true, true},
    {"ShellStops", TForm1::WithoutBackup::Stop, std::nullopt, false},
    {"ShellGoesOn", TForm1::WithoutBackup::GoOn, std::nullopt, true},
};

class SettingsBackupNoPlaceForTheCopy
    : public SettingsBackup,
      public testing::WithParamInterface<std::tuple<NoPlaceCase, NoPlaceMode>> {};

// Where the copy cannot be saved, nothing is erased unless the user chose to
// go on: the choice comes when the read has ended, before ATUPG, and a run
// that goes on keeps the steps' times of one whose copy was saved.
TEST_P(SettingsBackupNoPlaceForTheCopy, NothingIsErasedUnlessTheUserGoesOn) {
    const auto& [place, mode] = GetParam();
    AdapterOptions o;
    o.settings = custom();
    start(o, false);
    const std::string folder = place.make(dir_);
    f->setSettingsBackupFolder(folder);
    f->setWithoutBackup(mode.mode);
    if (mode.answer)
        rig.dialogs.answers = {*mode.answer};
    f->UPGRADE.userClick();
    const Millis readEnd = rig.runUntilUpgradeSteps();
    rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000);

    const auto& b = f->settingsBackup();
    EXPECT_EQ(b.saved, TForm1::SettingsBackup::Saved::No);
    const std::string why = folder.empty()
                                ? english(msg::NoBackupFolder)
                                : formatEntry(english(msg::BackupUnwritten), folder.c_str(), "");
    if (place.reason.empty())
        EXPECT_TRUE(b.why.starts_with(why)) << b.why;
    else
        EXPECT_EQ(b.why, why + place.reason);
    EXPECT_EQ(b.before.switchType, 2);  // read all the same

    const auto tx = rig.events(PortEvent::Tx);
    const auto atupg =
        std::find_if(tx.begin(), tx.end(), [](const auto& r) { return r.bytes == "ATUPG\r"; });
    if (mode.answer) {
        ASSERT_FALSE(rig.dialogs.shown.empty());
        EXPECT_EQ(rig.dialogs.shown.front().kind, DialogKind::Question);
        EXPECT_EQ(rig.dialogs.shown.front().text,
                  formatEntry(english(msg::BackupQuestion), b.why.c_str()));
        EXPECT_EQ(rig.dialogs.shown.front().at, readEnd);
    } else {
        EXPECT_TRUE(rig.dialogs.shown.empty());
    }
    if (mode.upgrades) {
        ASSERT_NE(atupg, tx.end());
        EXPECT_EQ(atupg->at - readEnd, kFirstStep);
        EXPECT_EQ(f->runOutcome().end, TForm1::RunOutcome::End::Done);
        EXPECT_TRUE(adapter->upgraded());
        EXPECT_TRUE(b.compared);
        EXPECT_EQ(f->Label22.Text(), formatEntry(english(msg::BackupNotSaved), b.why.c_str()));
    } else {
        EXPECT_EQ(atupg, tx.end());
        EXPECT_FALSE(adapter->upgraded());
        EXPECT_EQ(adapter->stored(), custom());
        EXPECT_EQ(f->runOutcome().end, TForm1::RunOutcome::End::NoBackup);
        EXPECT_FALSE(f->runOutcome().erased);
        const std::string stopped = formatEntry(english(msg::BackupStopped), b.why.c_str());
        EXPECT_EQ(f->Panel14.Text(), stopped);
        EXPECT_EQ(f->runOutcome().text, stopped);
        EXPECT_EQ(f->Label22.Text(), stopped);
        EXPECT_FALSE(f->Comm1.isOpen());
        EXPECT_TRUE(f->UPGRADE.Enabled());
        // Nothing goes out after the read.
        EXPECT_TRUE(
            std::none_of(tx.begin(), tx.end(), [&](const auto& r) { return r.at > readEnd; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsBackupNoPlaceForTheCopy,
                         testing::Combine(testing::ValuesIn(kNoPlaces),
                                          testing::ValuesIn(kNoPlaceModes)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).name) +
                                    std::get<1>(i.param).name;
                         });

// Closing the window while the question is up ends the run there: nothing
// more goes to the adapter.
TEST_F(SettingsBackup, TheWindowClosedAtTheQuestionSendsNothingMore) {
    start({}, false);
    f->setSettingsBackupFolder("/dev/null");
    rig.dialogs.answers = {true};
    rig.dialogs.onShow = [&] { f->FormDestroy(); };
    f->UPGRADE.userClick();
    rig.loop.runFor(600000);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    const auto tx = rig.events(PortEvent::Tx);
    EXPECT_TRUE(std::none_of(tx.begin(), tx.end(),
                             [&](const auto& r) { return r.at > rig.dialogs.shown[0].at; }));
    EXPECT_FALSE(adapter->upgraded());
}

// Gone on without a copy, an upgrade that resets the settings: the box lists
// the changes with no file to name, the button writes back what was read
// (held in memory), and the session log kept every value read.
TEST_F(SettingsBackup, GoneOnWithoutACopyTheReadValuesStillComeBack) {
    AdapterOptions o;
    std::string why;
    ASSERT_TRUE(sim::parseAdapterOptions("losesettings", o, &why)) << why;
    o.settings = custom();
    start(o, false);
    f->setSettingsBackupFolder("/dev/null");
    rig.dialogs.answers = {true};
    upgrade();
    ASSERT_EQ(f->runOutcome().end, TForm1::RunOutcome::End::Done);
    ASSERT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_EQ(rig.dialogs.shown[1].kind, DialogKind::Warning);
    EXPECT_TRUE(rig.dialogs.shown[1].text.starts_with(english(msg::SettingsChangedHead)));
    EXPECT_EQ(rig.dialogs.shown[1].text.find("/dev/null"), std::string::npos);
    std::string notes;
    for (const auto& r : rig.events(PortEvent::Note))
        notes += r.bytes + "\n";
    EXPECT_NE(notes.find("as read before: switch_type = 2 China, spid1 = 0123, spid2 = , "
                         "dial_standby = 9, codec = u-Law, call_type = Speech, msn1 = 111, "
                         "sad1 = 9,"),
              std::string::npos)
        << notes;
    ASSERT_TRUE(f->Button6.Visible());
    f->Button6.userClick();
    rig.loop.runUntil([&] { return !f->settingsWalkRunning(); }, 60000);
    EXPECT_EQ(adapter->stored(), custom());
}

// A port the shell runs as a COM port of its own (a device path, a terminal
// server's URL) names the saved profile, and its restore command, as the
// user gave it: the COM port the run used is another adapter's.
struct ShellPortCase {
    const char* name;
    std::string given, file, restore;
};

class SettingsBackupShellPortName : public SettingsBackup,
                                    public ::testing::WithParamInterface<ShellPortCase> {};

TEST_P(SettingsBackupShellPortName, NamesTheSavedProfileAndItsRestoreCommand) {
    const ShellPortCase& c = GetParam();
    start({});
    f->setShellPortName(c.given);
    upgrade();
    const std::string path = dir_ + "/settings/" + c.file + "-20251214-115502.profile";
    EXPECT_EQ(f->settingsBackup().path, path);
    EXPECT_NE(
        fileText(path).find("\n# restore with: isdnta settings set " + c.restore + " THIS-FILE\n"),
        std::string::npos)
        << fileText(path);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SettingsBackupShellPortName,
    ::testing::Values(ShellPortCase{"TheWindowsPort", "", "COM3", "--port COM3"},
                      ShellPortCase{"TerminalServer", "rfc2217://ts1:2001", "rfc2217-ts1-2001",
                                    "--port rfc2217://ts1:2001"},
                      ShellPortCase{"PathWithABlank", "/dev/serial/by-id/usb-A B",
                                    "dev-serial-by-id-usb-A-B",
                                    "--port '/dev/serial/by-id/usb-A B'"}),
    [](const auto& i) { return std::string(i.param.name); });

// An answer to the read before that comes after the port has opened again
// is no answer to the upgrade's steps: ATUPG goes when it always goes, and
// the run ends as a good one, whether the answer comes at once or late.
class SettingsBackupLateReadAnswer : public SettingsBackup,
                                     public ::testing::WithParamInterface<Millis> {};

TEST_P(SettingsBackupLateReadAnswer, DoesNotHurryTheSteps) {
    // The line keeps what the adapter said after the port closed: the answer
    // to the read's last command, sent as the port closed, reaches the port
    // opened again for the steps GetParam() ms later.
    FrontPorts line(rig.ports);
    line.onOpen = [&](PortProvider::Sink sink) {
        if (line.opens == 2)
            rig.loop.arm(GetParam(), [sink] { sink("ATI5\r\r\nKL3208 ISDN TA\r\n\r\nOK\r\n"); });
        return sink;
    };
    rig.provider = &line;
    start({});
    f->UPGRADE.userClick();
    const Millis steps = rig.runUntilUpgradeSteps();
    rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000);
    EXPECT_GE(line.opens, 2);  // the answer came
    const auto tx = rig.events(PortEvent::Tx);
    const auto atupg =
        std::find_if(tx.begin(), tx.end(), [](const auto& r) { return r.bytes == "ATUPG\r"; });
    ASSERT_NE(atupg, tx.end());
    EXPECT_EQ(atupg->at - steps, kFirstStep);
    EXPECT_EQ(f->runOutcome().end, TForm1::RunOutcome::End::Done);
    EXPECT_TRUE(adapter->upgraded());
}

INSTANTIATE_TEST_SUITE_P(SettingsBackup, SettingsBackupLateReadAnswer,
                         ::testing::Values(1, 20, 200));

TEST_F(SettingsBackup, NeverOverwritesAnEarlierCopy) {
    start({});
    upgrade();
    upgrade();
    EXPECT_EQ(f->settingsBackup().path, dir_ + "/settings/COM3-20251214-115502-2.profile");
    EXPECT_TRUE(std::filesystem::exists(saved()));
}

}  // namespace
}  // namespace isdnta::test
