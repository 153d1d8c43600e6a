// Language choice: which set is in effect, and applying it.
#include <optional>
#include <tuple>

#include "form/Form.h"
#include "i18n/Captions.h"
#include "i18n/Messages.h"

namespace isdnta {

namespace {

constexpr int kEnglish = 9, kSpanish = 10, kChinese = 4, kDutch = 19, kNorwegian = 20;
// These are the high byte of a Windows language identifier, as GetCountryCode splits it, not the
// sublanguage number, which starts at bit 10: 0x0404 gives 4 and 0x0804 gives 8.
constexpr int kTaiwan = 4, kPrc = 8;

// Msg is indexed by the msg constants, so its size has to follow when a message is added or
// removed.
static_assert(std::tuple_size_v<decltype(FormState::Msg)> == msg::Count);

// The set a language code selects; Chinese needs its sub-language.
std::optional<LangSet> langSetFor(unsigned code, int subLang) {
    switch (code) {
        case kEnglish:
            return LangSet::English;
        case kSpanish:
            return LangSet::Spanish;
        case kNorwegian:
            return LangSet::Norwegian;
        case kDutch:
            return LangSet::Dutch;
        case kChinese:
            if (subLang == kTaiwan)
                return LangSet::ChineseTraditional;
            if (subLang == kPrc)
                return LangSet::ChineseSimplified;
            // No set means no change: MsgPrompt and ChangeCountry both return early on it and the
            // form keeps the texts it has.
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Returns the primary language and leaves the sublanguage in state.SubLangCode, which
// languageIndexFor and langSetFor read later. For 0x0C04 the low byte 4 is Chinese and the high
// byte 12 is neither known variant, so SubLangCode becomes 4.
int TForm1::GetCountryCode() {
    const std::uint16_t id = system.userDefaultLangID();
    state.SubLangCode = id >> 8;
    const int primary = id & 0xFF;
    const bool known =
        primary == kSpanish || primary == kChinese || primary == kDutch || primary == kNorwegian;
    // A language without a set of its own falls back to English; 0x0407 has primary 7 and returns
    // 9.
    const int code = known ? primary : kEnglish;
    // Chinese of Hong Kong, Singapore or Macao would get no set at all and
    // leave every message empty; they read Traditional Chinese, as the
    // Language box then shows.
    if (code == kChinese && state.SubLangCode != kTaiwan && state.SubLangCode != kPrc)
        state.SubLangCode = kTaiwan;
    return code;
}

// The inverse of the switch in LanguageChange: a language added to one needs the same index in the
// other. For Chinese the answer depends on state.SubLangCode, so that must be set first.
int TForm1::languageIndexFor(int code) const {
    switch (code) {
        case kSpanish:
            return 1;
        case kChinese:
            return state.SubLangCode == kPrc ? 3 : 2;
        case kNorwegian:
            return 4;
        case kDutch:
            return 5;
        default:
            return 0;
    }
}

void TForm1::LanguageChange() {
    unsigned code = kEnglish;
    switch (Language.ItemIndex()) {
        case 1:
            code = kSpanish;
            break;
        case 2:
            // Stored before ChangeCountry runs, since both Chinese entries pass the same code and
            // only the sublanguage tells them apart.
            state.SubLangCode = kTaiwan;
            code = kChinese;
            break;
        case 3:
            state.SubLangCode = kPrc;
            code = kChinese;
            break;
        case 4:
            code = kNorwegian;
            break;
        case 5:
            code = kDutch;
            break;
        default:
            break;
    }
    ChangeCountry(code);
}

void TForm1::MsgPrompt(unsigned code) {
    const auto set = langSetFor(code, state.SubLangCode);
    if (!set)
        return;
    const MessageSet& m = messageSet(*set);
    // An entry the set leaves null keeps the text Msg already holds.
    for (std::size_t i = 0; i < m.entries.size(); ++i)
        if (m.entries[i])
            state.Msg[i] = m.entries[i];
    // Always from the start-up geometry, so changes never accumulate.
    const int d = m.layoutShift;
    const BaseLayoutRec& b = state.BaseLayout;
    // Left edge and width change by opposite amounts, so the right edge stays put: left 100 and
    // width 200 with a shift of 10 become 110 and 190, still ending at 300. ComPort is only moved
    // and keeps its width.
    Edit1.setLeft(b.Edit1Left + d);
    Progress.setLeft(b.ProgressLeft + d);
    Progress.setWidth(b.ProgressWidth - d);
    Edit1.setWidth(b.Edit1Width - d);
    ComPort.setLeft(b.ComPortLeft + d);
}

void TForm1::ChangeCountry(unsigned code) {
    // Messages go first, because showPortHint below builds its text from state.Msg.
    MsgPrompt(code);
    const auto set = langSetFor(code, state.SubLangCode);
    if (!set)
        return;
    const CaptionSet& c = captionSet(*set);
    TabUpGrade.setItem(0, c.tabUpgrade);
    TabUpGrade.setItem(1, c.tabSetting);
    Label1.setText(c.label1);
    Label3.setText(c.label3);
    Label4.setText(c.label4);
    UPGRADE.setText(c.upgrade);
    for (Control* b : {&Cancel, &Button1, &Button5})
        b->setText(c.cancel);
    for (Control* b : {&Button2, &Button3})
        b->setText(c.ok);
    Button4.setText(c.button4);
    Panel13.setText(c.panel13);
    Panel5.setText(c.panel5);
    Panel11.setText(c.panel11);
    Panel12.setText(c.panel12);
    Label5.setText(c.label5);
    SetPots.setText(c.setPots);
    Label8.setText(c.label8);
    Label9.setText(c.label9);
    CallC.setText(c.callC);
    CallC.setItem(0, c.callC0);
    CallC.setItem(1, c.callC1);
    Pots1.setText(c.pots1);
    Pots2.setText(c.pots2);
    for (Control* l : {&Label20, &Label21})
        l->setText(c.firstHeading);
    for (Control* l : {&Label10, &Label12, &Label14, &Label16}) {
        l->setText(c.msnLabel);
        l->setHint(c.msnHint);
    }
    for (Control* l : {&Label11, &Label13, &Label15, &Label17}) {
        l->setText(c.sadLabel);
        l->setHint(c.sadHint);
    }
    for (Control* l : {&Label18, &Label19})
        l->setText(c.secondHeading);
    Label1.setHint(c.label1Hint);
    Edit1.setHint(c.edit1Hint);
    // A null hint borrows the one just given to Label1 or Edit1, so those two must be set before
    // the buttons.
    SpeedButton1.setHint(c.speedButton1Hint ? c.speedButton1Hint : Label1.Hint());
    SpeedButton2.setHint(c.speedButton2Hint ? c.speedButton2Hint : Edit1.Hint());
    showPortHint();
    showWriteCheck();
}

// Builds one hint line for each of ports 1 to 8. The text is composed from state.Msg, so it has to
// be rebuilt after a language change.
void TForm1::showPortHint() {
    std::string hint;
    for (int n = 1; n <= 8; ++n) {
        const PortInfo p = ports_.portInfo(n);
        std::string what = p.name;
        if (p.kind == PortInfo::Kind::None)
            what = state.Msg[msg::NoDevice];
        else if (p.kind == PortInfo::Kind::Emulated)
            what = formatEntry(state.Msg[msg::Emulated], p.name.c_str());
        // The break goes before every line but the first, so the hint does not end in an empty
        // line.
        if (n > 1)
            hint += '\n';
        hint += formatEntry(state.Msg[msg::PortLine], n, what.c_str());
    }
    ComPort.setHint(hint);
}

// Writes straight to the controls named in the table, one text or hint per entry, and touches
// neither state.Msg nor state.SubLangCode. A later ChangeCountry overwrites whichever of these
// texts it also sets.
void TForm1::ChangeLanguage() {
    for (const ControlText& t : chineseOptionTexts()) {
        Control& c = controls.get(t.control);
        if (t.hint)
            c.setHint(t.text);
        else
            c.setText(t.text);
    }
}

}  // namespace isdnta
