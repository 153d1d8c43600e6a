// Trace: one JSON object per line for everything a user would have seen.
//
// How it works: the frontend hooks the trace to the control model, the serial
// component and the dialogs. Each line carries "t", the loop's milliseconds
// since start, and then either
//   "control","prop","value"            a property change
//   "dialog","text"                     a dialog ("error"/"warning"/"question")
//   "port","event","bytes"              "open","close","tx","rx" on "COMn"
//   "port","event","text"               "hangup" (why), "note" (the form's word)
// Bytes are written as JSON strings, each byte above 0x7F as \u00XX, so a
// trace is valid JSON whatever the adapter sends; text keeps what is valid
// UTF-8 (core/Utf8.h) as it is. Without a file nothing is built, and a line
// that cannot be written (a full disk) ends the trace with one message on
// the error stream; the program goes on.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Comm.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"

namespace isdnta {

// JSON string literal for text; valid UTF-8 is kept, other bytes become \u00XX.
std::string jsonString(std::string_view s, bool bytes = false);

class Trace {
  public:
    // Writes to `out` (not owned); nothing is written when out is null.
    // `name` is the file's name for the message on `errors` if writing fails
    // (stderr: through say(), platform/Say.h).
    Trace(const EventLoop& loop, std::FILE* out, std::string name = {}, std::FILE* errors = stderr)
        : loop_(loop), out_(out), name_(std::move(name)), errors_(errors) {}

    bool writing() const { return out_ != nullptr; }

    void control(const Control& c, Prop p);
    void dialog(DialogKind kind, const std::string& text);
    void port(PortEvent e, int port, std::string_view bytes);
    void line(const std::string& body);  // adds "t" and writes

    // Hooks the trace to a model and a serial component.
    void attach(Controls& controls, Comm& comm);

  private:
    const EventLoop& loop_;
    std::FILE* out_;
    std::string name_;
    std::FILE* errors_;
};

// Dialogs that write every message to a trace before showing it.
class TracedDialogs : public Dialogs {
  public:
    TracedDialogs(Dialogs& inner, Trace& trace) : inner_(inner), trace_(trace) {}
    void message(DialogKind kind, const std::string& text) override {
        trace_.dialog(kind, text);
        inner_.message(kind, text);
    }
    bool ask(const std::string& text) override {
        trace_.dialog(DialogKind::Question, text);
        return inner_.ask(text);
    }
    std::optional<std::string> openFile(const OpenFileRequest& req) override {
        return inner_.openFile(req);
    }

  private:
    Dialogs& inner_;
    Trace& trace_;
};

}  // namespace isdnta
