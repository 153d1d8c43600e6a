// Printable: text from outside (an adapter's reply, a device's name) made
// safe to show on a terminal or in a pipe.
//
// How it works: printable() keeps valid UTF-8 (core/Utf8.h) as it is and
// shows as a visible escape what a terminal would act on or could not
// show: a C0 control, DEL or a byte that is not UTF-8 as "\xHH" (the byte),
// a C1 control (U+0080..U+009F, CSI among them) as "\u00HH" (the
// character), so a raw 0x9B and the UTF-8 pair C2 9B stay told apart. A
// backslash is kept as it is: the shell's JSON is the lossless form.
//
// Interface:
//   printable(s)       as above; valid text without controls comes back unchanged
#pragma once

#include <string>
#include <string_view>

namespace isdnta {

std::string printable(std::string_view s);

}  // namespace isdnta
