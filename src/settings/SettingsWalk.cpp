// The settings walk on Timer1: one script line per tick, paced by the
// replies (the matcher cuts Timer1 to 2 ms) or by its 1000 ms interval; after
// the read script's last line the replies in the log are parsed.
#include <string_view>

#include "core/CommandLine.h"
#include "core/Form.h"
#include "dialogue/Script.h"
#include "settings/Replies.h"

namespace isdnta {

namespace {

constexpr Millis kLineInterval = 1000;
constexpr Millis kScanInterval = 100;
constexpr std::size_t kCommandLimit = 80;
constexpr int kSwitchTypes = 28;
constexpr int kFirstStandby = 3;
constexpr int kLastStandby = 10;
constexpr int kRepliesWithoutEquals = 7;  // from this line on a reply needs no "="

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

void TForm1::GetSetCMD() {
    Timer1.setEnabled(false);
    // Only the read-back walks for now; any other mode (an upgrade took over,
    // say) ends the walk rather than sending lines without their values.
    if (state.RunMode != 4) {
        endSettingsWalk();
        return;
    }
    const Control& script = ListBox5;
    const int last = static_cast<int>(script.Items().size()) - 1;
    if (state.ScriptLine < 0 || state.ScriptLine > last) {
        endSettingsWalk();
        return;
    }
    std::string awaited;
    GetCommand(script.Items()[static_cast<std::size_t>(state.ScriptLine)], state.CmdText, awaited);
    state.CmdText = (state.CmdText + '\r').substr(0, kCommandLimit);
    if (awaited == "NO")
        state.ExpectMet = 1;
    else
        WaitString(awaited);
    writeBytes(state.CmdText);
    ++state.ScriptLine;
    if (startsWith(state.CmdText, "AT&N"))
        Button4.setVisible(false);
    if (state.ScriptLine <= last) {
        Timer1.setInterval(kLineInterval);
        Timer1.setEnabled(true);
        return;
    }
    GetSetCMDP();
}

void TForm1::endSettingsWalk() {
    Comm1.CommClose();
    Button4.setVisible(false);
    setTimerHandler(Timer1, "Timer1Timer", &TForm1::Timer1Timer);
    Timer1.setInterval(kScanInterval);
    Timer1.setEnabled(true);
}

void TForm1::GetSetCMDP() {
    Timer1.setEnabled(false);
    const auto& items = ListBox5.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string awaited;
        GetCommand(items[i], state.CmdText, awaited);
        SearchVer(0, state.CmdText);
        const std::string line = RxView();
        if (i >= kRepliesWithoutEquals || line.find('=') != std::string::npos)
            applySettingReply(state.CmdText, line);
    }
    SavedPotsRec& saved = state.SavedPots;
    saved.SavedStandby = DialS.ItemIndex();
    saved.SavedCodec = CodeC.ItemIndex();
    saved.SavedCallType = CallC.ItemIndex();
    saved.SavedMSN = {MSN1.Text(), MSN2.Text(), MSN3.Text(), MSN4.Text()};
    saved.SavedSAD = {SAD1.Text(), SAD2.Text(), SAD3.Text(), SAD4.Text()};
    setTimerHandler(Timer1, "Timer1Timer", &TForm1::Timer1Timer);
    Timer1.setInterval(kScanInterval);
    Timer1.setEnabled(true);
}

void TForm1::applySettingReply(const std::string& cmd, const std::string& line) {
    auto setMsn = [&](Control& msn, Control& sub) {
        const MsnSubAddress v = msnAndSubAddress(line);
        msn.setText(v.msn);
        sub.setText(v.subAddress);
    };
    if (cmd == "ATP?") {
        // A number that does not convert leaves the list as it was.
        if (const auto n = toInteger(switchTypeText(line))) {
            CountryType.setItemIndex(*n >= 0 && *n < kSwitchTypes ? *n : -1);
            applySpidLabelRule();
        }
    } else if (cmd == "ATSPID0?") {
        SPID1.setText(valueAfterEquals(line).value_or(""));
    } else if (cmd == "ATSPID1?") {
        SPID2.setText(valueAfterEquals(line).value_or(""));
    } else if (cmd == "AT&ZI0?") {
        setMsn(MSN1, SAD1);
    } else if (cmd == "AT&ZI1?") {
        setMsn(MSN2, SAD2);
    } else if (cmd == "AT&ZO0?") {
        setMsn(MSN3, SAD3);
    } else if (cmd == "AT&ZO1?") {
        setMsn(MSN4, SAD4);
    } else if (cmd == "ATSTBY?") {
        if (const auto value = valueAfterEquals(line))
            if (const auto n = toInteger(*value))
                DialS.setItemIndex(*n >= kFirstStandby && *n <= kLastStandby ? *n - kFirstStandby
                                                                             : -1);
    } else if (cmd == "ATCODEC?") {
        CodeC.setItemIndex(line.find("A_LAW") != std::string::npos ? 0 : 1);
    } else if (cmd == "AT&N?") {
        CallC.setItemIndex(line.find("SPEECH") != std::string::npos ? 0 : 1);
    } else if (cmd == "ATI5") {
        if (line.find("KLX3308") != std::string::npos)
            SetPots.setEnabled(false);
    }
}

void TForm1::applySpidLabelRule() {
    const int i = CountryType.ItemIndex();
    const bool european = i == 6 || i == 18;  // Euro ISDN, Spain: no SPIDs
    Label6.setEnabled(!european);
    Label7.setEnabled(!european);
}

void TForm1::CountryTypeChange() {
    applySpidLabelRule();
}

}  // namespace isdnta
