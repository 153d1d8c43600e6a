/*
 * Plays the adapter's end of the serial line. Bytes enter through receive or hear and gather into
 * a line that may span calls; at each CR the line goes to execute or, in the firmware phase, to
 * firmwareLine, and the framed answer comes back as pieces with their delays. The phase in s_
 * decides how a line is read, and those two methods and upgradeCommand move it on. Settings exist
 * twice: writes change the pending set, a store copies it to the stored one, and ATZ or a power
 * cycle falls back to that.
 */
#include "sim/Adapter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "sim/SRecord.h"
#include "sim/Text.h"

namespace isdnta::sim {

namespace {

using Step = AdapterOptions::Step;

// The longest record: 'S', type, and 255 bytes after the count byte.
constexpr std::size_t kMaxRecordLine = 2 + 2 * 256;

}  // namespace

Adapter::Adapter(AdapterOptions opts) : opts_(std::move(opts)) {
    s_.pending = s_.stored = opts_.settings;
    if (opts_.inDriver) {
        s_.erased = true;
        s_.phase = Phase::Driver;
    }
}

// Unsaved settings, a half-typed line and an open question are lost; the stored settings and the
// erased flag stay. Cut off between the erase and a good transfer, the adapter therefore comes up
// in its driver.
void Adapter::powerCycle() {
    if (s_.vanished)
        return;
    s_.echo = true;
    s_.line.clear();
    s_.lineTooLong = false;
    s_.muted = false;
    // Goes back along with muted: left at or past the mute step, it would make the next reach mute
    // the adapter again.
    s_.progress = Step::None;
    s_.pending = s_.stored;
    s_.phase = s_.erased ? Phase::Driver : Phase::Command;
}

// The copy has the whole line and phase state, so it answers as this one would, but it starts
// without the image and the command list and, with keepRecords_ off, does not fill them.
Adapter Adapter::forecast() const {
    Adapter a(opts_);
    a.s_ = s_;
    a.keepRecords_ = false;
    return a;
}

std::vector<std::uint8_t> Adapter::flatImage() const {
    if (image_.empty())
        return {};
    const std::uint32_t first = image_.begin()->first;
    // Covers the span, not just the bytes written: data at 0x100 and 0x103 gives four bytes, the
    // two between them 0xFF. Widened before the + 1, which would wrap to 0 for a full 32-bit span.
    std::vector<std::uint8_t> flat(std::size_t{image_.rbegin()->first} - first + 1, 0xFF);
    for (const auto& [addr, byte] : image_)
        flat[addr - first] = byte;
    return flat;
}

std::string Adapter::receive(std::string_view bytes) {
    std::string out;
    for (const Said& piece : hear(bytes))
        out += piece.bytes;
    return out;
}

std::vector<Adapter::Said> Adapter::hear(std::string_view bytes) {
    if (opts_.mode == AdapterOptions::Mode::Silent || s_.vanished)
        return {};
    std::vector<Said> out;
    // Pieces of the same delay and turn run together.
    auto say = [&](std::string_view text, Millis after, bool outOfTurn = false) {
        // Tested at each call, after the line has run: the command that reaches the mute step
        // loses its own answer, while its echo is already out.
        if (text.empty() || s_.muted)
            return;
        if (out.empty() || out.back().after != after || out.back().outOfTurn != outOfTurn)
            out.push_back({std::string{}, after, outOfTurn});
        out.back().bytes += text;
    };
    for (char c : bytes) {
        const bool firmware = s_.phase == Phase::Firmware;
        if (!firmware && s_.echo)
            say(std::string_view(&c, 1), opts_.replyDelay);
        else if (firmware && opts_.echoFirmware && c != '\n')
            say(c == '\r' ? "\r\n" : std::string_view(&c, 1), opts_.replyDelay);
        if (c == '\r') {
            // What has been said up to and including the CR's echo. An answer of the same delay is
            // appended to that last piece, so the roll-back below needs its length as well as the
            // number of pieces.
            const std::size_t pieces = out.size();
            const std::size_t lastBytes = out.empty() ? 0 : out.back().bytes.size();
            std::string programmed;
            if (firmware) {
                say(firmwareLine(s_.line, programmed), opts_.replyDelay);
            } else {
                if (keepRecords_)
                    commands_.push_back(s_.line);
                bool settings = false;
                const std::string answer = execute(s_.line, settings);
                const bool late = settings && opts_.late >= 0;
                // With late=200 and repeat=300 the answer comes at 200 and again at 500, both out
                // of turn; with late off and a reply delay of 10, at 10 in turn and at 310 out of
                // turn.
                const Millis first = late ? opts_.late : opts_.replyDelay;
                say(answer, first, late);
                if (settings && opts_.repeat > 0)
                    say(answer, first + opts_.repeat, true);
            }
            say(programmed, opts_.programMs >= 0 ? opts_.programMs : opts_.replyDelay);
            const bool gone = vanishDue(firmware, s_.line);
            s_.line.clear();
            s_.lineTooLong = false;
            if (gone) {
                // Gone before it could answer this line.
                s_.vanished = true;
                out.resize(pieces);
                if (!out.empty())
                    out.back().bytes.resize(lastBytes);
                break;
            }
        } else if (c == '\b' && !firmware) {
            if (!s_.line.empty())
                s_.line.pop_back();
        } else if (c != '\n') {
            // A command is cut at 256 characters and still run; a cut record is marked, and
            // firmwareLine counts it as bad whatever the kept part holds.
            if (s_.line.size() < (firmware ? kMaxRecordLine : 256))
                s_.line += c;
            else
                s_.lineTooLong = true;
        }
    }
    return out;
}

// After a firmware line, or as the firmware phase begins (vanish=0); or
// after the command line that vanishon names.
bool Adapter::vanishDue(bool afterFirmwareLine, const std::string& line) const {
    if (!afterFirmwareLine && !opts_.vanishOn.empty() && upper(line).starts_with(opts_.vanishOn))
        return true;
    // vanish=0 is met by the command that opens the firmware phase, as no line has been counted
    // yet. The caller's flag is needed because a termination record has already moved the phase
    // on.
    return (afterFirmwareLine || s_.phase == Phase::Firmware) && opts_.vanishAfter >= 0 &&
           s_.firmwareLines >= opts_.vanishAfter;
}

// The new firmware starts from its own defaults for what the knob names;
// counted as a store, so a transport that saves the settings saves the loss.
void Adapter::loseSettings() {
    const auto& lose = opts_.loseSettings;
    if (lose.empty())
        return;
    const AdapterSettings fresh{};
    AdapterSettings& s = s_.stored;
    const bool all = lose.contains("all");
    if (all || lose.contains("switchtype"))
        s.switchType = fresh.switchType;
    if (all || lose.contains("spid"))
        s.spid = fresh.spid;
    if (all || lose.contains("numbers")) {
        s.incoming = fresh.incoming;
        s.outgoing = fresh.outgoing;
    }
    if (all || lose.contains("standby"))
        s.standby = fresh.standby;
    if (all || lose.contains("codec"))
        s.uLaw = fresh.uLaw;
    if (all || lose.contains("calltype"))
        s.audio31k = fresh.audio31k;
    s_.pending = s;
    ++s_.stores;
}

std::string Adapter::framed(const std::string& text) const {
    const std::string noise = opts_.noise < 0 ? "" : std::string(1, static_cast<char>(opts_.noise));
    const std::string end = opts_.lineEnds ? "\r\n" : "";
    return end + noise + text + end;
}

// Padded to bigReply bytes with lines of digits before the line.
std::string Adapter::identification(const std::string& line) const {
    const std::string tail = framed(line) + framed("OK");
    const std::size_t overhead = framed("").size();
    std::string pad;
    while (pad.size() + tail.size() < opts_.bigReply) {
        // With line ends, no noise, a 20-byte tail and bigReply=105, room is 85: 78 digits and
        // their frame make 82, and the 3 bytes left cannot hold a frame and become spaces. A
        // bigReply below the tail's size cuts nothing.
        const std::size_t room = opts_.bigReply - tail.size() - pad.size();
        if (room <= overhead) {
            pad.append(room, ' ');
            break;
        }
        std::string digits;
        for (std::size_t i = 0; i < std::min<std::size_t>(78, room - overhead); ++i)
            digits += static_cast<char>('0' + i % 10);
        pad += framed(digits);
    }
    return pad + tail;
}

// Progress only rises here, and steps compare by their order in the enum, so a skipped mute step
// still mutes once a later one is reached.
void Adapter::reach(Step step) {
    if (step > s_.progress)
        s_.progress = step;
    if (opts_.mute != Step::None && s_.progress >= opts_.mute)
        s_.muted = true;
}

std::string Adapter::execute(const std::string& raw, bool& settings) {
    const std::string cmd = upper(raw);
    if (cmd.empty())
        return {};
    if (s_.phase == Phase::AwaitYes && (cmd == "Y" || cmd == "N")) {
        if (cmd == "N") {
            s_.phase = Phase::Command;
            return framed("OK");
        }
        reach(Step::Y);
        s_.phase = Phase::Firmware;
        // From here a power cycle ends in the driver, until a transfer without bad records clears
        // the flag.
        s_.erased = true;
        return framed("Erasing flash ... done. Send firmware now");
    }
    if (s_.phase == Phase::AnotherFile && (cmd == "Y" || cmd == "N")) {
        reach(Step::N);
        if (cmd == "N") {
            s_.phase = Phase::Command;
            return framed("OK");
        }
        // The counts start over for the next file, but image_ is kept: new records are added to
        // those of the file before.
        s_.good = s_.bad = 0;
        s_.dataRecords = s_.firmwareLines = 0;
        s_.phase = Phase::Firmware;
        return framed("Send next file now");
    }
    if (s_.phase == Phase::Confirm && (cmd == "Y" || cmd == "N")) {
        reach(Step::N);
        s_.phase = Phase::Command;
        return framed("OK");
    }
    if (s_.phase == Phase::Driver) {
        if (cmd == "ATUPG")
            return upgradeCommand();
        return framed("Upgrade driver V1.3: no firmware");
    }
    // Anything else leaves a question unanswered and is a command.
    s_.phase = Phase::Command;
    if (cmd.rfind("AT", 0) != 0)
        return framed("ERROR");
    const std::string body = cmd.substr(2);
    const bool other = opts_.mode == AdapterOptions::Mode::OtherDevice;
    // These count as steps only after a record line has come in; the same commands before an
    // upgrade leave the progress alone.
    if (s_.progress >= Step::Transfer) {
        static constexpr std::pair<std::string_view, Step> kAfter[] = {
            {"", Step::At}, {"I0", Step::Ati0}, {"H3", Step::Ath3}, {"Z", Step::Atz}};
        for (const auto& [b, step] : kAfter)
            if (body == b)
                reach(step);
    }
    if (body == "Z")
        s_.pending = s_.stored;
    if (body.empty() || body == "Z" || body == "H" || body == "H0" || body == "H3")
        return framed("OK");
    if (body == "E0" || body == "E1") {
        s_.echo = body == "E1";
        return framed("OK");
    }
    if (body == "I" || body == "I0" || body == "I3") {
        const std::string& line = other ? opts_.otherDeviceLine
                                        : (s_.upgraded ? opts_.newVersionLine : opts_.versionLine);
        return identification(line);
    }
    if (body == "UPG" && !other)
        return upgradeCommand();
    if (auto reply = other ? std::nullopt : settingsCommand(body)) {
        settings = true;
        return *reply;
    }
    return framed("ERROR");
}

std::optional<std::string> Adapter::settingsCommand(const std::string& body) {
    const std::string cmd = "AT" + body;
    const auto line = queryLine(body, s_.pending, opts_.model, !opts_.noEquals.contains(cmd));
    const bool store = isStore(body);
    // Worked out on a copy: a refused write must change nothing.
    AdapterSettings written = s_.pending;
    // Two levels: nullopt is no write at all, false a write that was refused.
    const auto write = line || store ? std::nullopt : applyWrite(body, written);
    if (!line && !store && !write)
        return std::nullopt;
    // Only settings commands get this far, so a prefix as short as AT leaves ATI and ATZ working.
    // Standing before the store and the write, a refusal changes nothing.
    if (std::any_of(opts_.errorFor.begin(), opts_.errorFor.end(),
                    [&](const std::string& begins) { return cmd.starts_with(begins); }))
        return framed("ERROR");
    if (line) {
        if (opts_.noReply.contains(cmd))
            return "";
        const auto given = opts_.answer.find(cmd);
        return framed(given == opts_.answer.end() ? *line : given->second) + framed("OK");
    }
    if (store) {
        s_.stored = s_.pending;
        ++s_.stores;
        return framed("OK");
    }
    using SwitchWrite = AdapterOptions::SwitchWrite;
    if (body.starts_with("P=") && opts_.switchWrite != SwitchWrite::Accept)
        return opts_.switchWrite == SwitchWrite::Silent ? "" : framed("ERROR");
    const bool accepted = write.value_or(false);
    if (accepted)
        s_.pending = written;
    return framed(accepted ? "OK" : "ERROR");
}

std::string Adapter::upgradeCommand() {
    image_.clear();
    s_.good = s_.bad = 0;
    s_.dataRecords = s_.firmwareLines = 0;
    s_.upgraded = false;
    // Reset first, since reach never lowers it: steps of an earlier upgrade would otherwise still
    // count in this one.
    s_.progress = Step::None;
    reach(Step::Atupg);
    // A driver without firmware to keep takes the file at once.
    if (s_.phase == Phase::Driver) {
        s_.phase = Phase::Firmware;
        return framed("Upgrade driver V1.3 starts: send firmware $");
    }
    // Only Dollar erases at once. Ask waits for the Y in execute, and after Refuse both Y and N
    // just return to the command phase.
    switch (opts_.upgradeStart) {
        case AdapterOptions::UpgradeStart::Refuse:
            s_.phase = Phase::Confirm;
            return framed("Upgrade driver V1.3 locked: firmware kept (Y/N)?");
        case AdapterOptions::UpgradeStart::Dollar:
            s_.phase = Phase::Firmware;
            s_.erased = true;
            return framed("Upgrade driver V1.3 starts: send firmware $");
        case AdapterOptions::UpgradeStart::Ask:
            break;
    }
    s_.phase = Phase::AwaitYes;
    return framed("Upgrade driver V1.3 starts: erase flash for new firmware (Y/N)?");
}

// Two answers come out, as hear may delay them differently: the reply to the line itself and,
// through programmed, the verdict after a termination record.
std::string Adapter::firmwareLine(const std::string& line, std::string& programmed) {
    if (line.empty() && !s_.lineTooLong)
        return {};
    ++s_.firmwareLines;
    reach(Step::Transfer);
    const SRecord rec = parseSRecord(line);
    // A count record carries its number in the address field, and only good data records are
    // counted: of three with one bad, a count of 3 meets 2 and becomes a second bad record.
    const bool countDiffers = rec.ok() && rec.isCount() && rec.address != s_.dataRecords;
    const bool good = rec.ok() && !s_.lineTooLong && !countDiffers;
    std::string reply;
    if (good) {
        ++s_.good;
        if (rec.isData()) {
            ++s_.dataRecords;
            if (keepRecords_)
                for (std::size_t i = 0; i < rec.data.size(); ++i)
                    image_[rec.address + static_cast<std::uint32_t>(i)] = rec.data[i];
        }
        if (s_.firmwareLines == opts_.sayAt)
            reply = framed(opts_.sayText);
        else if (s_.firmwareLines == opts_.errorAt)
            reply = framed("ERROR");
        else if (!opts_.ack.empty())
            reply = framed(opts_.ack);
    } else {
        ++s_.bad;
        const char* why = s_.lineTooLong ? "too long"
                          : countDiffers ? "count differs"
                                         : describe(rec.error);
        reply = framed("Bad record " + std::to_string(s_.firmwareLines) + ": " + why +
                       (opts_.retry ? ". Retry <Y/N>?" : ""));
    }
    // Judged by the line's text and not by rec, so a termination record counted as bad can still
    // end the transfer.
    if (!looksLikeTermination(line))
        return reply;
    // One bad line fails the whole file. The erased flag is then left as it was: after an erase,
    // the next power cycle brings up the driver.
    s_.upgraded = s_.bad == 0;
    if (s_.upgraded) {
        loseSettings();
        s_.erased = false;
        s_.phase = Phase::AnotherFile;
        programmed = framed("Programming done. Another file <Y/N>?");
    } else {
        s_.phase = Phase::Command;
        programmed = framed("Upgrade failed: " + std::to_string(s_.bad) + " bad records");
    }
    return reply;
}

}  // namespace isdnta::sim
