// AdapterSettings: the emulated adapter's settings, and the settings commands
// that show and change them.
//
// How it works: the interpreter hands a command line here upper case, without
// its "AT" (the body). A query gets its line, which the interpreter frames
// and follows with "OK":
//   ATP?                "P= 6:Euro ISDN" (switch type 0..27 and its name)
//   ATSPID0?, ATSPID1?  "SPID0=<spid>", "SPID1=<spid>"
//   AT&ZI0? ... AT&ZO1? "ZI0=<msn>,SUB=<sub>" (incoming 0/1, outgoing 0/1)
//   ATSTBY?             "STBY=<seconds>"
//   ATCODEC?            "CODEC=A_LAW" or "CODEC=U_LAW"
//   AT&N?               "N=SPEECH" or "N=3.1K_AUDIO"
//   ATI5                the model line
// Without its "=" (the noequals knob) ATP? gives "P 6 Euro ISDN", the others
// a blank for each "=". A write changes the settings it is given, or nothing
// for a malformed value: ATP=<0..27>, ATSPID0=<spid>, ATSPID1=<spid>,
// AT&ZI0=<msn>*<sub> (and ZI1, ZO0, ZO1; "*" and the sub-address may be left
// out), ATSTBY=<0..255>, ATCODEC=0|1 (1: u-law), AT&N0 (speech), AT&N1 (3.1K
// audio). SPIDs, MSNs and sub-addresses are up to 20 digits, or none. A store
// is AT&W0&W1, AT&W, AT&W0 or AT&W1; what it stores is the interpreter's.
//
// Interface:
//   AdapterSettings                 one set of settings, as they power up
//   switchTypeName(type)            ATP?'s name for a switch type
//   queryLine(body, s, model, equals)   a query's line, or nullopt
//   applyWrite(body, s)             a write applied to s: true, false when
//                                   malformed, nullopt when it is none
//   isStore(body)                   whether the body stores the settings
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace isdnta::sim {

struct AdapterSettings {
    struct Number {
        std::string msn;
        std::string sub;
        bool operator==(const Number&) const = default;
    };
    int switchType = 6;
    std::array<std::string, 2> spid{};
    std::array<Number, 2> incoming{{{"1234567", ""}, {"7654321", ""}}};
    std::array<Number, 2> outgoing{{{"1234567", ""}, {"7654321", ""}}};
    int standby = 5;  // seconds
    bool uLaw = false;
    bool audio31k = false;  // else speech
    bool operator==(const AdapterSettings&) const = default;
};

// The name ATP? gives a switch type, 0..27.
std::string_view switchTypeName(int type);

// The query's line (body without "AT"), or nullopt when it is none.
std::optional<std::string> queryLine(std::string_view body, const AdapterSettings& s,
                                     const std::string& model, bool equals);

// Applies a write (body without "AT") to s: nullopt when it is none, false
// for a malformed value, which changes nothing.
std::optional<bool> applyWrite(std::string_view body, AdapterSettings& s);

bool isStore(std::string_view body);

}  // namespace isdnta::sim
