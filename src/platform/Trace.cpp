/*
 * Turns control changes, dialogs and port events into lines of JSON. attach() registers observers
 * that call control() and port(), while dialogs come in through dialog(); each builds the members
 * of one object and hands them to line(), which adds the time and writes. A null out_ is the
 * shared off switch: line() sets it when a write fails, and the others test it before building
 * anything.
 */
#include "platform/Trace.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/Utf8.h"
#include "platform/Say.h"

namespace isdnta {

std::string jsonString(std::string_view s, bool bytes) {
    std::string out = "\"";
    char buf[8];
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Made unsigned so that bytes from 0x80 up do not turn negative where char is signed and
        // pass for control characters below.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (std::size_t n = bytes ? 0 : utf8Length(s, i); n > 0) {
            out.append(s.substr(i, n));
            i += n - 1;
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    out += '"';
    return out;
}

// The body is one or more finished JSON members without braces or a leading comma; it goes out
// unchecked, so callers must pass their strings through jsonString() first.
void Trace::line(const std::string& body) {
    if (!out_)
        return;
    // Cleared so that a failure that sets no errno is reported as "write error" and not with a
    // stale reason.
    errno = 0;
    if (std::fprintf(out_, "{\"t\":%lld,%s}\n", static_cast<long long>(loop_.now()),
                     body.c_str()) >= 0 &&
        std::fflush(out_) == 0)
        return;
    // Said once: a full disk would otherwise repeat it for every line.
    const int err = errno;
    sayTo(errors_, "isdnta: trace " + (name_.empty() ? std::string("file") : name_) +
                       " not written (" + (err ? std::strerror(err) : "write error") +
                       "); tracing stopped");
    // Only forgotten, not closed, as the stream belongs to the caller. From here on writing() is
    // false.
    out_ = nullptr;
}

void Trace::control(const Control& c, Prop p) {
    if (!out_)
        return;
    std::string value;
    // Strings are quoted, while numbers and booleans go in bare. A new Prop needs a case here:
    // without one the value stays empty and the line is not valid JSON.
    switch (p) {
        case Prop::Text:
            value = jsonString(c.Text());
            break;
        case Prop::Hint:
            value = jsonString(c.Hint());
            break;
        case Prop::Visible:
            value = c.Visible() ? "true" : "false";
            break;
        case Prop::Enabled:
            value = c.Enabled() ? "true" : "false";
            break;
        case Prop::Marked:
            value = c.Marked() ? "true" : "false";
            break;
        case Prop::Left:
            value = std::to_string(c.Left());
            break;
        case Prop::Top:
            value = std::to_string(c.Top());
            break;
        case Prop::Width:
            value = std::to_string(c.Width());
            break;
        case Prop::Height:
            value = std::to_string(c.Height());
            break;
        case Prop::ItemIndex:
            value = std::to_string(c.ItemIndex());
            break;
        case Prop::Min:
            value = std::to_string(c.Min());
            break;
        case Prop::Max:
            value = std::to_string(c.Max());
            break;
        case Prop::Value:
            value = std::to_string(c.Value());
            break;
        case Prop::Items:
            value = "[";
            for (std::size_t i = 0; i < c.Items().size(); ++i)
                value += (i ? "," : "") + jsonString(c.Items()[i]);
            value += "]";
            break;
    }
    line("\"control\":" + jsonString(c.name()) + ",\"prop\":\"" + propName(c.kind(), p) +
         "\",\"value\":" + value);
}

void Trace::dialog(DialogKind kind, const std::string& text) {
    if (!out_)
        return;
    line(std::string("\"dialog\":\"") +
         (kind == DialogKind::Error     ? "error"
          : kind == DialogKind::Warning ? "warning"
                                        : "question") +
         "\",\"text\":" + jsonString(text));
}

void Trace::port(PortEvent e, int port, std::string_view bytes) {
    if (!out_)
        return;
    // Indexed by the numeric value of PortEvent, so the order here must follow that enum.
    static const char* names[] = {"open", "close", "tx", "rx", "hangup", "note"};
    std::string body = "\"port\":\"COM" + std::to_string(port) + "\",\"event\":\"" +
                       names[static_cast<int>(e)] + "\"";
    // Port 3 sending "AT" gives "port":"COM3","event":"tx","bytes":"AT". Open and close carry
    // neither member, and whatever was passed in bytes is dropped.
    if (e == PortEvent::Tx || e == PortEvent::Rx)
        body += ",\"bytes\":" + jsonString(bytes, true);
    else if (e == PortEvent::HangUp || e == PortEvent::Note)
        body += ",\"text\":" + jsonString(bytes);
    line(body);
}

void Trace::attach(Controls& controls, Comm& comm) {
    // Every control change and received block would build a line for nothing.
    if (!out_)
        return;
    // Both observers hold this pointer, so the trace must stay alive and in place for as long as
    // the controls and the serial component may call them. If writing fails later they remain
    // hooked and return at once.
    controls.addObserver([this](const Control& c, Prop p) { control(c, p); });
    comm.addObserver([this](PortEvent e, int p, std::string_view b) { port(e, p, b); });
}

}  // namespace isdnta
