/*
 * Loads a trace of one JSON object per line into two lists with matching indexes: parsed objects
 * for the checks, raw text for messages. Only read() touches the file, so the queries answer from
 * its last call, and a caller waiting for new lines has to call it again. The static factories
 * pair a predicate with a label, and that label is what inOrder() returns for a check it can't
 * find.
 */
#include "support/TraceLog.h"

#include <QJsonDocument>
#include <fstream>
#include <sstream>

namespace isdnta::test {

bool TraceLog::read() {
    lines_.clear();
    raw_.clear();
    bad_.clear();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    // A file that can't be opened yields no characters, so read() then returns true with no lines,
    // as for an empty file.
    ss << in.rdbuf();
    const std::string all = ss.str();
    std::size_t at = 0;
    for (std::size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = all.substr(at, nl - at);
        QJsonParseError err{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray(line.data(), qsizetype(line.size())), &err);
        // An empty line fails here too. The lines before the bad one stay loaded; those after it
        // are not looked at.
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            bad_ = line;
            return false;
        }
        lines_.push_back(doc.object());
        raw_.push_back(line);
    }
    return true;
}

std::string TraceLog::inOrder(const std::vector<Check>& checks) const {
    std::size_t i = 0;
    std::string found;
    for (const Check& c : checks) {
        while (i < lines_.size() && !c.matches(lines_[i]))
            ++i;
        if (i == lines_.size())
            return c.what + (found.empty() ? "" : " after " + found);
        found = c.what;
        // Steps past the matched line, so one line can't satisfy two checks: B, B against lines A,
        // B, A gives "B after B".
        ++i;
    }
    return {};
}

bool TraceLog::any(const Check& c) const {
    for (const auto& o : lines_)
        if (c.matches(o))
            return true;
    return false;
}

std::optional<std::string> TraceLog::lastValue(const std::string& control,
                                               const std::string& prop) const {
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (text(*it, "control") == control && text(*it, "prop") == prop)
            return text(*it, "value");
    return std::nullopt;
}

std::string TraceLog::tail(std::size_t n) const {
    std::string out;
    // The test keeps the unsigned subtraction from wrapping: 100 lines with n = 40 start at 60, 3
    // lines start at 0.
    for (std::size_t i = raw_.size() > n ? raw_.size() - n : 0; i < raw_.size(); ++i)
        out += raw_[i] + "\n";
    return out;
}

std::string TraceLog::text(const QJsonObject& o, const char* key) {
    // Numbers and flags read as their JSON text, so checks can compare them too.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return std::to_string(v.toInteger());
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    // An absent key gives an empty string, so a check for an empty value also matches a line
    // without that key.
    return v.toString().toStdString();
}

std::string TraceLog::bytes(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString().toLatin1().toStdString();
}

TraceLog::Check TraceLog::control(const std::string& name, const std::string& prop,
                                  const std::string& value) {
    // Captures by copy, because the check outlives the arguments it was built from.
    return {name + "." + prop + " = \"" + value + "\"", [=](const QJsonObject& o) {
                return text(o, "control") == name && text(o, "prop") == prop &&
                       text(o, "value") == value;
            }};
}

TraceLog::Check TraceLog::controlContains(const std::string& name, const std::string& prop,
                                          const std::string& part) {
    return {name + "." + prop + " containing \"" + part + "\"", [=](const QJsonObject& o) {
                return text(o, "control") == name && text(o, "prop") == prop &&
                       text(o, "value").find(part) != std::string::npos;
            }};
}

TraceLog::Check TraceLog::port(const std::string& port, const std::string& event,
                               const std::string& b) {
    return {port + " " + event + (b.empty() ? "" : " \"" + b + "\""), [=](const QJsonObject& o) {
                // With `b` empty the event matches whatever bytes it carries.
                return text(o, "port") == port && text(o, "event") == event &&
                       (b.empty() || bytes(o, "bytes") == b);
            }};
}

TraceLog::Check TraceLog::dialog(const std::string& kind, const std::string& t) {
    return {kind + " dialog \"" + t + "\"", [=](const QJsonObject& o) {
                return text(o, "dialog") == kind && text(o, "text") == t;
            }};
}

}  // namespace isdnta::test
