// Adapter: the emulated ISDN terminal adapter's AT-command interpreter.
//
// How it works: receive() takes the bytes the host sent and returns what the
// adapter answers, at once (hear(): the same in pieces, each with its delay);
// the transports (SimPort in-process, isdnta-sim on a pseudo-terminal) add
// those delays, the line rate and the hold-offs, and split replies into
// deliveries. Commands end with CR. With echo on (the
// power-up state) every byte of a command is echoed as it arrives. Replies are
// framed CR LF ... CR LF.
//
// Firmware upgrade, each answer one framed line:
//   ATUPG     "Upgrade driver V1.3 starts: erase flash for new firmware (Y/N)?"
//   Y         "Erasing flash ... done. Send firmware now"; the firmware phase
//             begins (N instead: "OK", no upgrade)
//   records   one S-record per CR-terminated line, not echoed (unless
//             echofw); lone CRs are ignored, line feeds dropped; a line longer
//             than the longest record (514 characters) is bad. A bad record
//             is counted and answered "Bad record <line>: <why>".
//             After the termination record
//             (S7/S8/S9, also a damaged one) the adapter programs its flash
//             and, the programming time after the record's arrival, says
//             "Programming done. Keep settings <Y/N>?" when every record was
//             good (a count record that disagrees is bad), else
//             "Upgrade failed: <n> bad records" and back to commands. Its
//             state moves on at once; only the answer waits.
//   Y or N    "OK"
// After a good upgrade ATI/ATI0/ATI3 answer the new version line. ATUPG
// starts afresh: image, counters and upgraded() are reset.
//
// Interrupted upgrades: from the erase (or the firmware phase begun by
// "dollar") until a good termination record the flash is erased. An adapter
// left in its firmware phase (the host went away) stays there and takes
// every line as a record ("Bad record <n>: not a record" to a command).
// Switched off and on (powerCycle()) with its flash erased, it starts in its
// upgrade driver: echo on, every command line answered "Upgrade driver V1.3:
// no firmware", and ATUPG answered "Upgrade driver V1.3 starts: send
// firmware $", the firmware phase beginning at once.
//   driver          power up so: in the upgrade driver, flash erased
//
// Knobs (AdapterOptions, and the words parseAdapterOptions takes):
//   silent          opens, never answers
//   other           another device: a reply without "ISDN"; no ATUPG
//   delay=MS        reply delay, from the CR (0..600000)
//   chunk=N, gap=MS replies in deliveries of N bytes, MS apart
//   version=TEXT    the identification line; newversion=TEXT the one after
//                   a good upgrade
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
// The line rate, hold-offs and vanishing take effect in the transports; the
// adapter itself only counts firmware lines and marks itself vanished.
//
// Settings: queries are answered with one framed line, then "OK":
//   ATP?                "P= 6:Euro ISDN" (switch type 0..27 and its name)
//   ATSPID0?, ATSPID1?  "SPID0=<spid>", "SPID1=<spid>"
//   AT&ZI0? ... AT&ZO1? "ZI0=<msn>,SUB=<sub>" (incoming 0/1, outgoing 0/1)
//   ATSTBY?             "STBY=<seconds>"
//   ATCODEC?            "CODEC=A_LAW" or "CODEC=U_LAW"
//   AT&N?               "N=SPEECH" or "N=3.1K_AUDIO"
//   ATI5                the model line
// Writes answer "OK", or "ERROR" for a malformed value: ATP=<0..27>,
// ATSPID0=<spid>, ATSPID1=<spid>, AT&ZI0=<msn>*<sub> (and ZI1, ZO0, ZO1; "*"
// and the sub-address may be left out), ATSTBY=<0..255>, ATCODEC=0|1 (1:
// u-law), AT&N0 (speech), AT&N1 (3.1K audio). SPIDs, MSNs and sub-addresses
// are up to 20 digits, or none. Writes change the pending settings, which the
// queries show; AT&W0&W1 (or AT&W, AT&W0, AT&W1) stores them, ATZ takes the
// stored ones back. Another device answers all of these "ERROR".
//   model=TEXT      the ATI5 line
//   noreply=CMD     no line and no "OK" to that query (its echo still goes
//                   out); CMD is one of the queries above, e.g. ATSTBY?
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
//   answer=CMD/TEXT the query CMD (one of the queries above, any case) is
//                   answered with the line TEXT in place of its own, then
//                   "OK" (noreply wins); TEXT is printable and, in the knob
//                   word, has no comma (AdapterOptions::answer takes any);
//                   may be given again for other queries
// late and repeat shape the answers errorfor and answer give as well, never
// the echo; another device has no settings commands for them to act on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventLoop.h"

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
    int holdEvery = 0;       // firmware lines between hold-offs; 0: none
    Millis holdMs = 0;       // length of one hold-off
    long vanishAfter = -1;   // firmware lines before the device is gone; -1: never
    std::string vanishOn{};  // a command's beginning, upper case; empty: never
    int noise = -1;          // the byte that starts every reply line; -1: none
    bool lineEnds = true;
    std::size_t bigReply = 0;  // bytes of the identification reply; 0: as it is
    Millis programMs = -1;     // termination record's arrival to its answer; -1: the reply delay
    std::string ack{};         // said to each good firmware record; empty: nothing
    bool echoFirmware = false;
    long errorAt = 0;  // the firmware line answered "ERROR"; 0: none
    bool retry = false;
    bool inDriver = false;  // powers up in its upgrade driver, flash erased
    long sayAt = 0;         // the firmware line answered with sayText; 0: none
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

class Adapter {
  public:
    explicit Adapter(AdapterOptions opts = {});

    // What the adapter says to bytes that arrived together, in order, each
    // piece with its delay from their arrival: the reply delay, the
    // programming time for the answer to the termination record, or the late
    // and repeat knobs' times for settings answers. A transport sends each
    // piece whole, never before the pieces said in turn before it; a piece
    // said out of turn (a late or repeated answer) holds no later one back.
    struct Said {
        std::string bytes;
        Millis after;
        bool outOfTurn = false;
        bool operator==(const Said&) const = default;
    };
    std::vector<Said> hear(std::string_view bytes);
    // hear()'s pieces joined, for a caller that keeps no time.
    std::string receive(std::string_view bytes);

    const AdapterOptions& options() const { return opts_; }
    bool echo() const { return s_.echo; }
    // Every command line received, without its CR, in order; firmware lines
    // are not commands and are not listed.
    const std::vector<std::string>& commands() const { return commands_; }

    // The data bytes of the current upgrade's good records, by address.
    const std::map<std::uint32_t, std::uint8_t>& image() const { return image_; }
    // image() from its lowest to its highest address, gaps filled with 0xFF.
    std::vector<std::uint8_t> flatImage() const;
    int goodRecords() const { return s_.good; }
    int badRecords() const { return s_.bad; }
    // Non-empty lines received in the firmware phase, good or bad.
    long firmwareLines() const { return s_.firmwareLines; }
    bool inFirmwarePhase() const { return s_.phase == Phase::Firmware; }
    bool inDriver() const { return s_.phase == Phase::Driver; }
    bool erased() const { return s_.erased; }
    // Switched off and on: what was said and not yet stored is gone; with its
    // flash erased it starts in its upgrade driver.
    void powerCycle();
    // The termination record arrived and every record was good.
    bool upgraded() const { return s_.upgraded; }
    bool muted() const { return s_.muted; }
    bool vanished() const { return s_.vanished; }

    // What the queries answer, and what AT&W0&W1 stored (ATZ goes back to it).
    const AdapterSettings& pending() const { return s_.pending; }
    const AdapterSettings& stored() const { return s_.stored; }
    // How many times the settings were stored, for a transport that saves them.
    long storeCount() const { return s_.stores; }

    // A copy that answers exactly as this one will, for a transport that must
    // know ahead what bytes still on their way will do (which lines are
    // firmware lines, when the device vanishes); it keeps no image and no
    // command list.
    Adapter forecast() const;

  private:
    enum class Phase { Command, AwaitYes, Firmware, Confirm, Driver };

    // `settings`: the line was a settings command.
    std::string execute(const std::string& line, bool& settings);
    std::string upgradeCommand();
    // The answer due at once; `programmed` gets the one due after the
    // programming time.
    std::string firmwareLine(const std::string& line, std::string& programmed);
    // nullopt: not a settings command.
    std::optional<std::string> settingsCommand(const std::string& body);
    void reach(AdapterOptions::Step step);
    bool vanishDue(bool afterFirmwareLine, const std::string& line) const;
    // One reply line as the knobs shape it: framed CR LF ... CR LF.
    std::string framed(const std::string& text) const;
    std::string identification(const std::string& line) const;

    AdapterOptions opts_;
    // What a forecast copies: all but the records kept for inspection.
    struct State {
        bool echo = true;
        std::string line;
        bool lineTooLong = false;
        Phase phase = Phase::Command;
        AdapterOptions::Step progress = AdapterOptions::Step::None;
        bool muted = false;
        bool vanished = false;
        int good = 0;
        int bad = 0;
        long dataRecords = 0;
        long firmwareLines = 0;
        bool upgraded = false;
        bool erased = false;  // no whole firmware in the flash
        AdapterSettings pending;
        AdapterSettings stored;
        long stores = 0;
    };
    State s_;
    bool keepRecords_ = true;
    std::vector<std::string> commands_;
    std::map<std::uint32_t, std::uint8_t> image_;
};

}  // namespace isdnta::sim
