// Captions: the caption and hint texts of the controls in each language set.
//
// How it works: a CaptionSet holds one text per row of captions that a set
// changes (UTF-8). Applying a set (Language.cpp) writes every row, also where
// the text equals the design. Texts that no set changes (the window caption,
// the INIT-file label, the switch types, ...) are not here. The CHINESE
// command-line option has its own twelve Traditional Chinese texts.
#pragma once

#include <array>

#include "i18n/Messages.h"

namespace isdnta {

struct CaptionSet {
    const char* tabUpgrade;
    const char* tabSetting;
    const char* label1;
    const char* label3;
    const char* label4;
    const char* upgrade;
    const char* cancel;  // Cancel, Button1, Button5
    const char* ok;      // Button2, Button3
    const char* button4;
    const char* panel13;
    const char* panel5;
    const char* panel11;
    const char* panel12;
    const char* label5;
    const char* setPots;
    const char* label8;
    const char* label9;
    const char* callC;
    const char* callC0;
    const char* callC1;
    const char* pots1;
    const char* pots2;
    const char* firstHeading;   // Label20, Label21
    const char* msnLabel;       // Label10, Label12, Label14, Label16
    const char* sadLabel;       // Label11, Label13, Label15, Label17
    const char* secondHeading;  // Label18, Label19
    const char* label1Hint;
    const char* edit1Hint;
    const char* speedButton1Hint;  // null: as label1Hint
    const char* speedButton2Hint;  // null: as edit1Hint
    const char* msnHint;
    const char* sadHint;
};

const CaptionSet& captionSet(LangSet set);

// One text of the CHINESE option: a control's caption, or its hint.
struct ControlText {
    const char* control;
    bool hint;
    const char* text;
};

const std::array<ControlText, 12>& chineseOptionTexts();

}  // namespace isdnta
