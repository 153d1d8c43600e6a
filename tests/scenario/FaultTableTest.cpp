// The faults the form itself must meet, in virtual time: every row of the
// fault table (tests/support/FaultRows.h), met by the whole form against the
// emulated adapter on COM1, with the checks of the real-time fault matrix:
// the status line or one box saying what happened, the port closed (or left
// open where a failed step leaves it for the next scan), and a click on COM
// PORT finding the adapter again, on a fresh adapter where the row had
// knobs. What needs the real window, the serial driver or the real binary
// runs again in tests/e2e/FaultMatrixTest.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "i18n/Messages.h"
#include "support/FaultRows.h"
#include "support/Rig.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

const std::string kVersion = kFaultVersion;
const std::string kNewVersion = kFaultNewVersion;
const char* const kFile = kFaultFile;
const std::string kReady = english(msg::Ready);
const std::string kThankYou = english(msg::UpgradeDone);

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

sim::AdapterOptions adapterWith(const std::string& knobs) {
    sim::AdapterOptions o;
    std::string error;
    EXPECT_TRUE(knobs.empty() || sim::parseAdapterOptions(knobs, o, &error)) << error;
    o.versionLine = kVersion;
    o.newVersionLine = kNewVersion;
    return o;
}

// Bounds on each awaited outcome, in virtual time.
constexpr Millis kScanLimit = 60000;
constexpr Millis kRunLimit = 600000;

class FaultTable : public testing::TestWithParam<FaultRow> {
  protected:
    bool idle() const {
        return !f->Timer1.Enabled() && !f->Timer2.Enabled() && !f->Timer3.Enabled();
    }
    bool scanned() {
        return rig.loop.runUntil([&] { return idle() && f->Panel14.Text() == kReady; }, kScanLimit);
    }
    // The last open or close of the port since `from`.
    std::optional<PortEvent> lastOpenOrClose(std::size_t from = 0) const {
        std::optional<PortEvent> last;
        for (std::size_t i = from; i < rig.portLog.size(); ++i)
            if (rig.portLog[i].event == PortEvent::Open || rig.portLog[i].event == PortEvent::Close)
                last = rig.portLog[i].event;
        return last;
    }

    Rig rig;
    TForm1* f = nullptr;
};

TEST_P(FaultTable, SaysWhatHappenedClosesThePortAndFindsTheAdapterAgain) {
    const FaultRow& r = GetParam();
    sim::Adapter* adapter = &rig.ports.add(1, adapterWith(r.knobs));
    std::vector<std::uint8_t> image;
    rig.system.put(kFile, faultFirmware(r, image));
    if (r.file == FaultFile::Unreadable)
        rig.system.unreadable.insert(kFile);
    if (r.answerYes)
        rig.dialogs.answers = {true};
    f = &rig.start(r.act == FaultAct::UpgradeTyping ? std::vector<std::string>{"DEBUG"}
                                                    : std::vector<std::string>{});

    ASSERT_TRUE(scanned()) << "the start-up scan did not end: " << f->Panel14.Text();
    std::size_t from = 0, portsFrom = 0;
    if (r.act != FaultAct::Scan) {
        ASSERT_EQ(f->Panel7.Text(), kVersion) << "the start-up scan found no adapter";
        from = rig.dialogs.shown.size();
        portsFrom = rig.portLog.size();
    }

    if (r.act == FaultAct::Write) {
        f->TabUpGrade.userSelect(1);
        if (!r.pasted.empty()) {
            f->SPID1.userEdit(r.pasted);
            ASSERT_EQ(f->SPID1.Text(), r.pasted);
        }
        f->SetPots.userClick();
        ASSERT_TRUE(f->PotsSet.Visible());
        f->Button2.userClick();
    } else if (r.act != FaultAct::Scan) {
        f->Edit1.userEdit(kFile);
        f->UPGRADE.userClick();
        if (r.act == FaultAct::UpgradeSwap)
            rig.system.put(kFile, "S0 not the file checked at the click\r\n");
        for (int wait : kDuringTheRunMs) {
            rig.loop.runFor(wait);
            if (r.act == FaultAct::UpgradeTwice) {
                f->UPGRADE.userClick();
                f->SpeedButton1.userClick();
            } else if (r.act == FaultAct::UpgradeTyping) {
                for (char c : std::string("ATI0\r"))
                    f->Memo1.userKey(c);
            }
        }
    }
    ASSERT_TRUE(rig.loop.runUntil([&] { return idle(); }, kRunLimit))
        << "not over: " << f->Panel14.Text();

    if (r.prefixes) {
        EXPECT_PRED2(startsWith, f->Panel14.Text(), r.status);
    } else {
        EXPECT_EQ(f->Panel14.Text(), r.status);
    }
    if (!r.words.empty()) {
        EXPECT_NE(f->Panel14.Text().find("\"" + r.words + "\""), std::string::npos)
            << f->Panel14.Text();
    }
    if (!r.hint.empty()) {
        EXPECT_NE(f->Panel14.Hint().find(r.hint), std::string::npos) << f->Panel14.Hint();
    }
    const std::vector<FakeDialogs::Shown> shown(rig.dialogs.shown.begin() + long(from),
                                                rig.dialogs.shown.end());
    std::vector<FaultBox> boxes;
    for (const auto& b : {r.box, r.thenBox})
        if (b)
            boxes.push_back(*b);
    ASSERT_EQ(shown.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(shown[i].kind, boxes[i].kind);
        if (r.prefixes) {
            EXPECT_PRED2(startsWith, shown[i].text, boxes[i].text);
        } else {
            EXPECT_EQ(shown[i].text, boxes[i].text);
        }
    }
    if (r.stopsAtOnce) {
        // From the last line sent to the port's close.
        std::optional<Millis> lastTx, closed;
        for (std::size_t i = portsFrom; i < rig.portLog.size(); ++i) {
            if (rig.portLog[i].event == PortEvent::Tx)
                lastTx = rig.portLog[i].at;
            else if (rig.portLog[i].event == PortEvent::Close)
                closed = rig.portLog[i].at;
        }
        ASSERT_TRUE(lastTx && closed);
        EXPECT_GE(*closed, *lastTx);
        EXPECT_LE(*closed - *lastTx, 1000);
        for (const ChangeRecord& c : rig.texts("Panel14")) {
            EXPECT_NE(c.text, kThankYou);
            EXPECT_NE(c.text, english(msg::UpgradeSent));
        }
    }
    if (r.act == FaultAct::Scan) {
        // Found, noise and all, or not found at all.
        if (r.box)
            EXPECT_EQ(f->Panel7.Text(), "ERROR");
        else
            EXPECT_NE(f->Panel7.Text().find(kVersion), std::string::npos) << f->Panel7.Text();
    }
    if (r.portUnopened) {
        for (std::size_t i = portsFrom; i < rig.portLog.size(); ++i)
            EXPECT_NE(rig.portLog[i].event, PortEvent::Open);
    }
    EXPECT_EQ(f->Comm1.isOpen(), r.portLeftOpen);
    if (!r.portLeftOpen) {
        EXPECT_NE(lastOpenOrClose(), PortEvent::Open);
    }
    if (r.upgraded) {
        EXPECT_EQ(f->Panel9.Text(), kNewVersion);
        EXPECT_TRUE(adapter->upgraded());
        EXPECT_TRUE(adapter->flatImage() == image) << "the adapter's image differs from the file's";
    }

    // The next scan, on a fresh adapter where this one was made to misbehave
    // (which has the old version again).
    const bool fresh = !r.knobs.empty() || r.adapterWaits;
    if (fresh)
        adapter = &rig.ports.add(1, adapterWith(""));
    from = rig.dialogs.shown.size();
    portsFrom = rig.portLog.size();
    // COM PORT is on the upgrade tab: a user comes back to it first.
    f->TabUpGrade.userSelect(0);
    f->Label1.userClick();
    // The scan has started: the next wait is for its end, not for a status
    // line that still reads as ready from before.
    ASSERT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
    ASSERT_TRUE(f->Timer1.Enabled());
    ASSERT_TRUE(scanned()) << "the next scan did not end: " << f->Panel14.Text();
    EXPECT_EQ(f->Panel7.Text(), r.upgraded && !fresh ? kNewVersion : kVersion);
    EXPECT_EQ(rig.dialogs.shown.size(), from);
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_EQ(lastOpenOrClose(portsFrom), PortEvent::Close);
}

INSTANTIATE_TEST_SUITE_P(Scan, FaultTable, testing::ValuesIn(faultScanRows()), faultRowName);
INSTANTIATE_TEST_SUITE_P(Upgrade, FaultTable, testing::ValuesIn(faultSilentRows()), faultRowName);
INSTANTIATE_TEST_SUITE_P(Other, FaultTable, testing::ValuesIn(faultOtherRows()), faultRowName);

}  // namespace
}  // namespace isdnta::test
