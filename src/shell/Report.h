// Report: what the shell commands show of their ports' events.
//
// How it works: events from every port (shell/Event.h) come in the order
// they arrive; the report keeps, per port in the order first heard, its
// device, step, transfer position, status and result. What it writes goes
// to a callback:
//   Live   for a terminal: one line per port, redrawn in place (the cursor
//          moved up over the block), with what the run does in plain words
//          (its phase or step), line i/n and percentage in a transfer, the
//          status, the time gone and, in an upgrade, the time the whole run
//          still takes and that the adapter must stay on; tick() redraws it
//          every second between events, both clocks going on from the last
//          event (setMonotonic). A line never wraps: the status is cut
//          first, then a long port name (in its middle, to 16 columns), the
//          line count, the time gone, the name again (to 10), the
//          percentage and the step; "keep the adapter on" stays. Widths
//          are display columns (displayWidth: a wide character takes two).
//          finish(true) takes the block off the screen, for the table to
//          say each result once;
//   Plain  otherwise: a timestamped line per phase and step (with the time
//          left), status, box and result, and per tenth of a transfer;
//   Json   each event as its JSON line, nothing else.
// table() is the final table: per port its result, old and new version and
// time, then a line for each port that did not end well, saying why (and
// that the adapter is left erased where it is), what became of the
// settings, and the profile read before an upgrade that saved no copy.
// Given a width, a table fits it: its widest cells are shortened in their
// middle ("..."), and where even that cannot fit, each port becomes a block
// of "HEADING  value" lines; the lines under it are wrapped between words.
// The DEVICE column shows only a device that is not the port's own name,
// and goes where no row has one. Width 0: no limit, every line whole.
// Every text written, the ports' names too, goes through oneLine(): an
// adapter's bytes never reach the terminal as controls (core/Printable.h).
// say() takes the program's own lines from any thread (a port driver's
// worker, through platform/Say.h): the report writes under one lock, so such
// a line goes whole above the live block and the next redraw leaves it be.
// The write callbacks must not call isdnta::say() themselves.
//
// Interface:
//   Report(style, write, clock)   clock: the wall time as "HH:MM:SS"
//   add(event), note(port, text), say(lines), finish(tableFollows), table(width),
//   scanTable(width), exitCode(); displayWidth(text)
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Event.h"

namespace isdnta::shell {

class Report {
  public:
    enum class Style { Live, Plain, Json };
    Report(Style style, std::function<void(const std::string&)> write,
           std::function<std::string()> clock);

    void add(const Event& e);
    // A line from outside the events (a child's standard error): above the
    // live block, timestamped in plain style, to `notes` with JSON; after
    // its port's name, unless it names the port itself.
    void note(const std::string& port, const std::string& text);
    // Whole lines, each ending in a newline, from any thread: above the live
    // block, or where notes go in the other styles (stderr in the shell).
    void say(const std::string& lines);
    void setNoteWriter(std::function<void(const std::string&)> notes) { notes_ = std::move(notes); }
    // Each event as it is added, for a caller that acts on it.
    void setListener(std::function<void(const Event&)> heard) { heard_ = std::move(heard); }
    // The terminal's width: a live line longer than this would wrap.
    void setWidth(std::size_t columns) { width_ = columns; }
    // Asked at each redraw, for a terminal resized during the run; none: as set.
    void setWidthSource(std::function<std::optional<std::size_t>()> columns) {
        widthOf_ = std::move(columns);
    }
    std::size_t width() const { return width_; }
    // A steady clock in ms, for the live lines' clocks between events.
    void setMonotonic(std::function<long long()> now) { mono_ = std::move(now); }
    // Live: the block redrawn, its clocks a second on (call it every second).
    void tick();
    // Live with a run going on: tick() would redraw.
    bool ticking() const;
    // The end of the live block: taken off the screen where the table
    // follows and says the same, else its last state stays.
    void finish(bool tableFollows = false);
    // Fitted to `width` columns; 0: no limit.
    std::string table(std::size_t width = 0) const;
    // For a scan: per port its device, whether it opened (or why not) and
    // its identification line.
    std::string scanTable(std::size_t width = 0) const;
    // 0 when every port that reported is done, else the first failed one's
    // code in table order; `none` when no port reported a result.
    int exitCode(int none) const;
    bool anyResult() const;
    bool anyDone() const;

  private:
    struct Row {
        std::string port, device, step, status, ident, unopened;
        std::string phase;     // what the run does between steps (a "phase" event)
        std::string label;     // the port's name as shown
        std::string settings;  // what became of the settings in an upgrade
        std::string before;    // and the profile read first, where no copy was saved
        bool opened = false;
        int line = 0, lines = 0;
        long long t = 0;
        long long heardAt = 0;           // the steady clock at its last event
        long long left = -1, leftT = 0;  // the time left last told, and its t
        int plainTenth = -1;
        bool hasResult = false;
        Event result;
    };
    Row& row(const std::string& port);
    std::string liveLine(const Row& r) const;
    void redraw();
    // Live: lines written above the live block, which is drawn again under them.
    void above(const std::string& lines);

    Style style_;
    std::function<void(const std::string&)> write_;
    std::function<std::string()> clock_;
    std::function<void(const std::string&)> notes_;
    std::function<long long()> mono_;
    std::function<void(const Event&)> heard_;
    std::function<std::optional<std::size_t>()> widthOf_;
    std::size_t width_ = 80;
    std::vector<Row> rows_;
    std::size_t drawn_ = 0;  // lines of the live block on the screen
    std::mutex lock_;        // what is written, and drawn_, for say() from another thread
};

// The columns a terminal gives the text: 2 for a wide (East Asian)
// character, 0 for a combining mark, else 1 per character.
std::size_t displayWidth(std::string_view text);
// What a "phase" event's word says: "identify" is "identifying", ...
std::string phaseWords(const std::string& phase);
// "1:05" for 65000 ms; hours as "1:01:05".
std::string duration(long long ms);
// A text on one line: its line breaks as "; ", other controls and bytes
// that are not UTF-8 as visible escapes (printable()).
std::string oneLine(const std::string& text);

}  // namespace isdnta::shell
