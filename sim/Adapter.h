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
//             "Programming done. Another file <Y/N>?" when every record was
//             good (a count record that disagrees is bad), else
//             "Upgrade failed: <n> bad records" and back to commands. Its
//             state moves on at once; only the answer waits.
//   N         "OK": no more files, back to commands
//   Y         "Send next file now": another file's records follow, checked
//             and counted afresh and added to the image, the flash as it is
// After a good upgrade ATI/ATI0/ATI3 answer the new version line, and an
// adapter with the losesettings knob holds the power-up defaults from the
// termination record on (stored and pending, counted as a store). ATUPG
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
// Powered up with the driver knob, it starts there.
//
// Settings: queries are answered with one framed line, then "OK"; writes
// "OK", or "ERROR" for a malformed value (the commands and their lines are
// in sim/AdapterSettings.h). Writes change the pending settings, which the
// queries show; AT&W0&W1 (or AT&W, AT&W0, AT&W1) stores them, ATZ takes the
// stored ones back. Another device answers all of these "ERROR".
//
// Knobs (AdapterOptions, sim/Knobs.h) make it answer otherwise: slowly, in
// pieces, wrongly or not at all.
//
// Interface: class Adapter below. This header brings AdapterOptions,
// parseAdapterOptions and AdapterSettings with it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventLoop.h"
#include "sim/AdapterSettings.h"
#include "sim/Knobs.h"

namespace isdnta::sim {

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
    enum class Phase { Command, AwaitYes, Firmware, AnotherFile, Confirm, Driver };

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
    void loseSettings();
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
