// FormDesign: the form's design, every control in one table.
//
// How it works: formDesign() lists the controls in creation order, parents
// before children, with kind, place (relative to the parent), size, design
// text, hint, visibility, items and font. The control model is built from it
// at start; the Qt frontend places its widgets from the same values. Nothing
// else in the program holds a design value.
#pragma once

#include <vector>

#include "platform/Controls.h"

namespace isdnta {

std::vector<ControlDesign> formDesign();

// Window caption and the notebook's size, which the client area keeps.
inline constexpr const char* kFormCaption = "ISDN  2.23";

}  // namespace isdnta
