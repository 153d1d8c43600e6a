// Knobs: what makes one emulated adapter unlike another (AdapterOptions), and
// the words that set them (parseAdapterOptions), as isdnta-sim's options and
// ISDNTA_COM<n>=sim,... give them. What the adapter does without any is in
// sim/Adapter.h, its settings commands in sim/AdapterSettings.h.
//
// How it works: the words are comma separated; empty ones, "sim" and
// "adapter" are passed over. An unknown word or a value out of range is an
// error, described with the knob's name and its range. The knobs:
//   silent          opens, never answers
//   other           another device: a reply without "ISDN"; no ATUPG
//   delay=MS        reply delay, from the CR (0..600000)
//   chunk=N, gap=MS replies in deliveries of N bytes, MS apart
//   version=TEXT    the identification line; newversion=TEXT the one after
//                   a good upgrade
//   versionhex=HEX  the identification line as the bytes HEX gives, two
//                   hex digits each (any byte but CR, LF and NUL, which
//                   would end it): what no command line or knob word can hold
//   refuse          ATUPG is answered "Upgrade driver V1.3 locked: firmware
//                   kept (Y/N)?": "driver" and "Y/N" but no "starts:"; a
//                   following Y or N gets "OK" and nothing is upgraded
//   dollar          ATUPG is answered "Upgrade driver V1.3 starts: send
//                   firmware $" and the firmware phase begins at once
//   mute=STEP       silent (no echo, no answer) from that step of the upgrade
//                   on, for good: atupg, y, transfer (the first firmware
//                   line), n, at, ati0, ath3, atz (the commands after the
//                   transfer). The step's own command line is still echoed,
//                   since echo goes out before its CR arrives. A step the
//                   dialogue skips (y with dollar) mutes from the next one.
//                   A muted adapter still takes everything in.
//   baud=N          line rate host to adapter, 10 bits a byte (0..4000000;
//                   0: instant)
//   hidden=N        the port's count of bytes still to go leaves out the
//                   last N of them (0..10000000; 0: an honest count): a USB
//                   adapter that under-reports its queue, or, with N beyond
//                   any file, a pseudo-terminal or a terminal server, whose
//                   count is always 0. In-process ports only: on a pty the
//                   kernel's count is what it is
//   hold=N/MS       CTS held off for MS ms after every N firmware lines
//                   (N 0..10000000, 0: never; MS 0..600000)
//   vanish=N        the device is gone after N firmware lines (0..10000000;
//                   0: as the firmware phase begins, before its answer);
//                   nothing more is received or answered
//   vanishon=TEXT   the device is gone as the first command line beginning
//                   with TEXT (any case) ends, before its answer; its echo
//                   has gone out
//   noise=HH        every reply line (not the echo) starts with the byte of
//                   hex value HH (00..FF), inside its CR LF framing
//   nolineends      replies come without their CR LF framing ("OK" alone)
//   bigreply=N      the identification reply (ATI, ATI0, ATI3) is N bytes
//                   (0..1000000; 0: as it is): lines of digits come before
//                   its identification line
//   program=MS      the programming time, from the termination record's
//                   arrival to the answer, in place of the reply delay
//                   (0..600000; by default the reply delay: an adapter
//                   that programs each record as it comes answers at once)
//   ack=TEXT        each good firmware record is answered with TEXT, framed
//                   (printable, no comma), e.g. "." or "OK"
//   echofw          each firmware line is echoed as it arrives, its CR as
//                   CR LF (line feeds are not echoed)
//   errorat=N       firmware line N (1..10000000) is answered "ERROR" in
//                   place of the acknowledgement; a good record there is
//                   still taken, a bad one is answered as any bad one
//   retry           a bad record is answered "Bad record <line>: <why>.
//                   Retry <Y/N>?"; the transfer goes on as without it
//   sayat=N/TEXT    a good record on firmware line N (1..10000000) is
//                   answered with the line TEXT (printable, no comma in the
//                   knob word), e.g. "Flash write failed. Retry <Y/N>?";
//                   it wins over errorat and ack
//   driver          power up so: in the upgrade driver, flash erased
//   losesettings[=WHAT]  a good upgrade leaves the stored settings at the
//                   power-up defaults (AdapterSettings{}), all of them or
//                   one group: all (the bare word), switchtype, spid,
//                   numbers (MSNs and sub-addresses), standby, codec,
//                   calltype; may be given again, each adds one
//   suspend=N       the adapter sits behind a terminal server that suspends
//                   our output (flow control) after N firmware lines
//                   (0..10000000) and never resumes it: nothing more
//                   crosses, and the port says that the server holds it
//   loss=WHAT       how the port tells the device vanishing: device (a
//                   local device gone, the default), closed (a terminal
//                   server closed the connection) or link (the link to the
//                   server was lost)
//   flood=N[/RATE]  a line that chatters: from firmware line N (1..10000000)
//                   until the termination record, RATE bytes a second
//                   (1..100000000, default 1000000) of '~' without line ends
//                   come between the replies (sim/Flood.h)
//   floodends       the flood comes in lines of 62, each ended CR LF
// The line rate, hold-offs, suspension and vanishing take effect in the
// transports; the adapter itself only counts firmware lines and marks
// itself vanished. suspend and loss are the in-process port's: on a
// pseudo-terminal a real server stands in front.")
// For the settings commands:
//   model=TEXT      the ATI5 line
//   noreply=CMD     no line and no "OK" to that query (its echo still goes
//                   out); CMD is one of the queries, e.g. ATSTBY?
//   noequals=CMD    that query's line without "=" (ATP? gives "P 6 Euro ISDN",
//                   the others a blank for each "=")
//   perror          "ERROR" to every ATP=
//   psilent         no answer at all to ATP=
//   late=MS         the answer to every settings command comes MS after its
//                   CR, in place of the reply delay (0..600000), but never
//                   before the command's echo; later replies do not wait for
//                   it, so it can land after the next command's echo
//   repeat=MS       the answer to every settings command, all its lines, is
//                   said a second time MS after the first (1..600000); later
//                   replies do not wait for the second time
//   errorfor=TEXT   a settings command line beginning with TEXT (any case;
//                   it begins with AT, e.g. ATSPID0=, AT&ZI0=, AT&W, ATP?) is
//                   answered "ERROR" alone and changes nothing, a store
//                   stores nothing; it wins over noreply, noequals, perror,
//                   psilent and answer; may be given again, each adds one
//   answer=CMD/TEXT the query CMD (one of the queries, any case) is
//                   answered with the line TEXT in place of its own, then
//                   "OK" (noreply wins); TEXT is printable and, in the knob
//                   word, has no comma (AdapterOptions::answer takes any);
//                   may be given again for other queries
// late and repeat shape the answers errorfor and answer give as well, never
// the echo; another device has no settings commands for them to act on.
//
// Interface:
//   AdapterOptions                  the knobs, as the adapter powers up
//   parseAdapterOptions(knobs, out, error)   the words into out
//   parseStep(word, step), stepName(step)    a mute step's word, and back
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/Comm.h"
#include "platform/EventLoop.h"
#include "sim/AdapterSettings.h"

namespace isdnta::sim {

struct AdapterOptions {
    enum class Mode { Adapter, Silent, OtherDevice };
    enum class UpgradeStart { Ask, Refuse, Dollar };
    // The dialogue's steps in order; None never mutes.
    enum class Step { None, Atupg, Y, Transfer, N, At, Ati0, Ath3, Atz };

    Mode mode = Mode::Adapter;
    std::string versionLine = "ISDN TA V2.23 (emulated)";
    std::string newVersionLine = "ISDN TA V2.24 (emulated)";
    std::string otherDeviceLine = "56000 Data/Fax Modem";
    Millis replyDelay = 20;  // from the command's CR to the reply's first byte
    std::size_t chunk = 0;   // bytes per delivery; 0 delivers a reply whole
    Millis chunkGap = 2;     // between deliveries of one reply
    UpgradeStart upgradeStart = UpgradeStart::Ask;
    Step mute = Step::None;
    long baud = 0;           // 0: bytes arrive the moment they are written
    long hiddenQueue = 0;    // bytes on their way the port's count leaves out
    int holdEvery = 0;       // firmware lines between hold-offs; 0: none
    Millis holdMs = 0;       // length of one hold-off
    long vanishAfter = -1;   // firmware lines before the device is gone; -1: never
    long suspendAfter = -1;  // firmware lines before the server holds our output; -1: never
    PortLoss loss = PortLoss::Device;  // what the port says the vanishing was
    std::string vanishOn{};            // a command's beginning, upper case; empty: never
    int noise = -1;                    // the byte that starts every reply line; -1: none
    bool lineEnds = true;
    std::size_t bigReply = 0;  // bytes of the identification reply; 0: as it is
    Millis programMs = -1;     // termination record's arrival to its answer; -1: the reply delay
    std::string ack{};         // said to each good firmware record; empty: nothing
    bool echoFirmware = false;
    long errorAt = 0;  // the firmware line answered "ERROR"; 0: none
    bool retry = false;
    bool inDriver = false;  // powers up in its upgrade driver, flash erased
    // What a good upgrade resets to AdapterSettings{}: "all" or groups
    // (losesettings); empty: it keeps them.
    std::set<std::string> loseSettings{};
    long floodFrom = 0;        // the firmware line a flood begins at; 0: none
    long floodRate = 1000000;  // its bytes a second
    bool floodEnds = false;    // in lines, or without line ends
    long sayAt = 0;            // the firmware line answered with sayText; 0: none
    std::string sayText{};
    std::string model = "KL3208 ISDN TA";
    std::set<std::string> noReply{};   // queries, upper case
    std::set<std::string> noEquals{};  // queries, upper case
    enum class SwitchWrite { Accept, Error, Silent };
    SwitchWrite switchWrite = SwitchWrite::Accept;
    Millis late = -1;                  // settings answers, from the CR; -1: the reply delay
    Millis repeat = 0;                 // settings answers said again this much later; 0: once
    std::set<std::string> errorFor{};  // beginnings of settings command lines, upper case
    std::map<std::string, std::string> answer{};  // query, upper case, to the line it gets
    AdapterSettings settings{};                   // stored at power-up
};

// Parses knob words such as "silent", "delay=50", "hold=100/40", "mute=y"
// (comma separated, see above); unknown words and values out of range are
// errors, described in *error with the knob's name and its range.
bool parseAdapterOptions(std::string_view knobs, AdapterOptions& out, std::string* error);

// The word of a mute step, and back; false for an unknown word.
bool parseStep(std::string_view word, AdapterOptions::Step& out);
std::string_view stepName(AdapterOptions::Step s);

}  // namespace isdnta::sim
