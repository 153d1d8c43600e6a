// Language choice: which set is in effect, and applying it.
#include "core/Form.h"
#include "i18n/Messages.h"

namespace isdnta {

// Works by side effect as well as by result: it resets SubLangCode, which languageIndexFor()
// reads. The returned 9 is the one code that MsgPrompt() acts on.
int TForm1::GetCountryCode() {
    state.SubLangCode = 0;
    return 9;
}

// SubLangCode matters for code 4 only: 8 gives index 3, and any other value gives 2. After
// GetCountryCode() has set it to 0, code 4 therefore gives 2. Unlisted codes, 9 among them, give
// 0.
int TForm1::languageIndexFor(int code) const {
    switch (code) {
        case 10:
            return 1;
        case 4:
            return state.SubLangCode == 8 ? 3 : 2;
        case 20:
            return 4;
        case 19:
            return 5;
        default:
            return 0;
    }
}

// Loads the message texts into state.Msg and then places the file field, the gauge and the port
// box to suit the length of the labels. Both steps take their data from the same MessageSet, so
// texts and layout stay matched.
void TForm1::MsgPrompt(unsigned code) {
    // Leaves before anything is written, so with another code the texts and the positions stay as
    // they were.
    if (code != 9)
        return;
    const MessageSet& set = messageSet(LangSet::English);
    // A null entry is skipped, so its slot in state.Msg keeps what it held. Entry 3 is such a
    // case. state.Msg needs a slot for each index of set.entries.
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        if (set.entries[i])
            state.Msg[i] = set.entries[i];
    // Positions are worked out from BaseLayout and not from where the controls are now, so a
    // repeated call gives the same layout instead of moving them further. The English shift is 0,
    // which puts the controls at their base positions and widths.
    const int d = set.layoutShift;
    const BaseLayoutRec& b = state.BaseLayout;
    Edit1.setLeft(b.Edit1Left + d);
    Progress.setLeft(b.ProgressLeft + d);
    // The width shrinks by as much as the left edge moves, which keeps the right edge in place:
    // left + d plus width - d is left + width. Edit1 is treated the same way, while ComPort is
    // only moved and keeps its width.
    Progress.setWidth(b.ProgressWidth - d);
    Edit1.setWidth(b.Edit1Width - d);
    ComPort.setLeft(b.ComPortLeft + d);
}

// Passes the code straight on, so the rule of MsgPrompt() holds here too: a code other than 9
// changes nothing.
void TForm1::ChangeCountry(unsigned code) {
    MsgPrompt(code);
}

void TForm1::ChangeLanguage() {}

}  // namespace isdnta
