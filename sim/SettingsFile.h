// The emulated adapter's stored settings as a text file, one key=value a
// line: switchtype, spid0, spid1, zi0, zi1, zo0, zo1 (msn*sub), standby,
// codec (alaw|ulaw), calltype (speech|audio31k). Keys left out keep their
// power-up values; blank lines are skipped.
#pragma once

#include <string>
#include <string_view>

#include "sim/Adapter.h"

namespace isdnta::sim {

std::string formatSettingsFile(const AdapterSettings& s);

// Starts from *out; false on an unknown key or a bad value, with *error
// "line N: key: why".
bool parseSettingsFile(std::string_view text, AdapterSettings& out, std::string* error);

}  // namespace isdnta::sim
