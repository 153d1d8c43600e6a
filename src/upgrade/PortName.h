// PortName: the port number in the port list's text.
//
// How it works: the text is "COM" (any case) followed by a whole decimal
// number from 1 to 8 and nothing else. COM10, COMX, COM0 and an empty text
// name no port we have, so they give nothing rather than another port.
//
// Interface:
//   comPortNumber(text)   1..8, or nothing
#pragma once

#include <optional>
#include <string_view>

namespace isdnta {

std::optional<int> comPortNumber(std::string_view text);

}  // namespace isdnta
