// TraceLog: a program's ISDNTA_TRACE file, read back for checking.
//
// How it works: read() parses every complete line of the file as a JSON
// object (a line still being written is left for the next read). Checks are
// predicates over one line; inOrder() finds a list of them as a subsequence
// and names the first one missing. Byte strings come back as bytes (the
// trace writes bytes above 0x7F as \u00XX), other text as UTF-8.
#pragma once

#include <QJsonObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace isdnta::test {

class TraceLog {
  public:
    struct Check {
        std::string what;
        std::function<bool(const QJsonObject&)> matches;
    };

    explicit TraceLog(std::string path) : path_(std::move(path)) {}

    // Re-reads the file; false when a complete line is not a JSON object.
    bool read();
    const std::vector<QJsonObject>& lines() const { return lines_; }
    const std::string& badLine() const { return bad_; }

    // Empty when all checks match in this order, else what is missing.
    std::string inOrder(const std::vector<Check>& checks) const;
    bool any(const Check& c) const;
    // The last line that is a property change of control.prop.
    std::optional<std::string> lastValue(const std::string& control, const std::string& prop) const;
    // The last lines, for failure messages.
    std::string tail(std::size_t n = 40) const;

    static std::string text(const QJsonObject& o, const char* key);
    static std::string bytes(const QJsonObject& o, const char* key);

    static Check control(const std::string& name, const std::string& prop,
                         const std::string& value);
    static Check controlContains(const std::string& name, const std::string& prop,
                                 const std::string& part);
    static Check port(const std::string& port, const std::string& event,
                      const std::string& bytes = {});
    static Check dialog(const std::string& kind, const std::string& text);

  private:
    std::string path_;
    std::vector<QJsonObject> lines_;
    std::vector<std::string> raw_;
    std::string bad_;
};

}  // namespace isdnta::test
