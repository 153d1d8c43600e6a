/*
 * Turns an Event into one line of JSON and back. toJson appends key by key to a single string; its
 * helpers put a comma before whatever they write, so the hand-written "t" has to come first.
 * fromJson moves one Reader along the line, and the Reader's position is the state its calls
 * share: a string or number that fails may leave it in the middle of a token, and fromJson then
 * gives up the whole line. A value's kind is checked against kindOf before it is stored. Key names
 * stand in toJson, kStringKeys, kindOf, stringField and fromJson, and these have to agree.
 */
#include "shell/Event.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/Utf8.h"
#include "settings/Fields.h"

namespace isdnta::shell {

namespace {

// A JSON string any reader takes and no terminal acts on: valid UTF-8 as it
// is, every C0 and C1 control and DEL as JSON's own \u escape (a reader
// gets the very character back), each byte that is not UTF-8 as U+FFFD.
std::string jsonText(std::string_view s) {
    std::string out = "\"";
    char buf[8];
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // A length of 0 marks a byte that starts no valid sequence; it is replaced alone, and
        // reading goes on at the very next byte.
        const std::size_t n = utf8Length(s, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || isC1(s, i)) {
            std::snprintf(buf, sizeof buf, "\\u%04x",
                          c < 0x80 ? c : static_cast<unsigned char>(s[i + 1]));
            out += buf;
        } else if (n == 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(s.substr(i, n));
        }
        i += n == 0 ? 1 : n;
    }
    return out + '"';
}

// The casts matter where char is signed: 0xE9 would be negative and index before the table. As
// unsigned it gives 14 and 9, "e9".
std::string hex(std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : s) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// The inverse of hex, all or nothing: an empty text, an odd number of digits or any character
// outside 0-9 and a-f, upper case included, gives no value.
std::optional<std::string> unhex(std::string_view s) {
    auto digit = [](char h) {
        return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
    };
    if (s.empty() || s.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The shift binds tighter than the or: "e9" gives 14 << 4 | 9, the byte 0xE9.
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

// A string field; where it is not UTF-8, its bytes as they are beside it in
// "<key>_hex", since JSON text cannot hold them.
void field(std::string& out, const char* key, const std::string& value) {
    out += ",\"";
    out += key;
    out += "\":";
    out += jsonText(value);
    if (!isUtf8(value)) {
        out += ",\"";
        out += key;
        out += "_hex\":\"" + hex(value) + '"';
    }
}

// An empty string leaves no key, and fromJson then keeps the Event's empty default, so both sides
// still compare equal.
void add(std::string& out, const char* key, const std::string& value) {
    if (!value.empty())
        field(out, key, value);
}

// Zero is left out because it is the default of the fields written this way. A field where 0 tells
// something, such as "left" or a result's "code", must not go through here.
void add(std::string& out, const char* key, long long value) {
    if (value == 0)
        return;
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

void addFlag(std::string& out, const char* key, bool value) {
    if (!value)
        return;
    out += ",\"";
    out += key;
    out += "\":true";
}

// A reader over one line; every call fails rather than run past its end.
class Reader {
  public:
    // Keeps a view, not a copy: the line has to outlive the Reader.
    explicit Reader(std::string_view s) : s_(s) {}

    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_;
    }
    // On a mismatch only blanks are passed and the character stays, so a caller can try '}' first
    // and then ','.
    bool take(char c) {
        blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        blanks();
        return i_ == s_.size();
    }
    // Looks without consuming. The '\0' at the end of the line falls to the number case in
    // fromJson, where number() finds no digit and fails.
    char peek() {
        blanks();
        return i_ < s_.size() ? s_[i_] : '\0';
    }

    // Returns the decoded text with the position just after the closing quote. A line that ends
    // before that quote gives no value, as does a raw control below 0x20; bytes from 0x80 up are
    // taken as they stand.
    std::optional<std::string> string() {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"')
                return out;
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size())
                return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    // The position is at most the size here, so the subtraction cannot wrap; the
                    // four reads below rely on this test.
                    if (s_.size() - i_ < 4)
                        return std::nullopt;
                    unsigned v = 0;
                    for (int k = 0; k < 4; ++k) {
                        const char h = s_[i_++];
                        v <<= 4;
                        if (h >= '0' && h <= '9')
                            v |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f')
                            v |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F')
                            v |= static_cast<unsigned>(h - 'A' + 10);
                        else
                            return std::nullopt;
                    }
                    // Only what toJson writes: a C0 or C1 control or DEL,
                    // each back as its character in UTF-8.
                    if (v >= 0xA0)
                        return std::nullopt;
                    if (v >= 0x80)
                        out += '\xC2';
                    out += static_cast<char>(v);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Whole numbers only: "1.5" yields 1 and stops at the point, where fromJson finds neither ','
    // nor '}' and refuses the line.
    std::optional<long long> number() {
        blanks();
        bool negative = false;
        if (i_ < s_.size() && s_[i_] == '-') {
            negative = true;
            ++i_;
        }
        const std::size_t start = i_;
        long long v = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            // Tested before multiplying, since signed overflow is undefined: past this test v * 10
            // + 9 still fits, whatever the next digit is.
            if (v > (std::numeric_limits<long long>::max() - 9) / 10)
                return std::nullopt;
            v = v * 10 + (s_[i_++] - '0');
        }
        if (i_ == start)
            return std::nullopt;
        // v is never below zero here, so its negation fits as well.
        return negative ? -v : v;
    }

    std::optional<bool> boolean() {
        blanks();
        for (const auto& [word, value] : {std::pair{"true", true}, {"false", false}}) {
            const std::string_view w = word;
            // substr throws if its start is past the end; the position never is, and at the very
            // end it yields an empty view that matches neither word.
            if (s_.substr(i_, w.size()) == w) {
                i_ += w.size();
                return value;
            }
        }
        return std::nullopt;
    }

  private:
    std::string_view s_;
    // The next byte to read; it never exceeds the size of the line.
    std::size_t i_ = 0;
};

// What toJson writes for a key: 's' a string, 'n' a number, 'b' a boolean;
// 0 for a key it never writes.
constexpr const char* kStringKeys[] = {"port",   "event", "text", "kind",
                                       "result", "old",   "new",  "step"};

// The string key whose bytes a "<key>_hex" key carries, or empty.
std::string_view hexOf(std::string_view key) {
    // "text_hex" gives "text", while "line_hex" gives empty because "line" is no string key. The
    // result is a view into the caller's key and lives only as long as that does.
    if (!key.ends_with("_hex"))
        return {};
    key.remove_suffix(4);
    for (const char* k : kStringKeys)
        if (key == k)
            return key;
    return {};
}

// The object "settings" is 'o'. For a key with kind 0 fromJson reads a string, number or boolean
// and stores nothing, but refuses an object.
char kindOf(std::string_view key) {
    for (const char* k : kStringKeys)
        if (key == k)
            return 's';
    if (!hexOf(key).empty())
        return 's';
    for (const char* k : {"t", "line", "lines", "code", "ms", "left"})
        if (key == k)
            return 'n';
    if (key == "adapter" || key == "erased" || key == "interrupted_upgrade")
        return 'b';
    if (key == "settings")
        return 'o';
    return 0;
}

// The "settings" object: each profile key at most once, a string each;
// nothing nested, so it is as bounded as the line.
bool readSettings(Reader& r, std::vector<std::pair<std::string, std::string>>& out) {
    // The list has to be empty on entry, because its emptiness tells the first entry, which has no
    // comma before it, from the later ones. A comma right before '}' fails too, as a key must
    // follow it.
    if (!r.take('{'))
        return false;
    bool seen[kFieldCount] = {};
    while (!r.take('}')) {
        if (!out.empty() && !r.take(','))
            return false;
        auto key = r.string();
        if (!key || !r.take(':'))
            return false;
        const int row = fieldIndex(*key);
        // A key that is no profile field has a negative row, so this must be tested before seen is
        // indexed with it.
        if (row < 0 || seen[row])
            return false;
        seen[row] = true;
        auto value = r.string();
        if (!value)
            return false;
        out.emplace_back(std::move(*key), std::move(*value));
    }
    // An empty object is never written: the key is left out instead.
    return !out.empty();
}

// The pointer goes into the given Event and holds only while that Event stays where it is. Each
// name in kStringKeys needs its field here: fromJson writes through the pointer for a "_hex" key
// without testing it for null.
std::string* stringField(Event& e, std::string_view key) {
    return key == "port"     ? &e.port
           : key == "event"  ? &e.event
           : key == "text"   ? &e.text
           : key == "kind"   ? &e.kind
           : key == "result" ? &e.result
           : key == "old"    ? &e.oldVersion
           : key == "new"    ? &e.newVersion
           : key == "step"   ? &e.step
                             : nullptr;
}

// Refuses a number outside int instead of cutting it: 4294967296 cut to 32 bits would be 0, which
// as a code reads as success. A missing number stays missing.
std::optional<int> asInt(std::optional<long long> v) {
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

// Port and event are written even when empty; the other fields appear only when they carry
// something. The line comes without its newline, which is left to the caller.
std::string toJson(const Event& e) {
    std::string out = "{\"t\":" + std::to_string(e.t);
    field(out, "port", e.port);
    field(out, "event", e.event);
    add(out, "text", e.text);
    add(out, "kind", e.kind);
    add(out, "line", e.line);
    add(out, "lines", e.lines);
    add(out, "step", e.step);
    // Here -1 is the unset value, so 0 ms left is a real answer and is written.
    if (e.left >= 0)
        out += ",\"left\":" + std::to_string(e.left);
    addFlag(out, "adapter", e.adapter);
    add(out, "result", e.result);
    // A result states its code even when it is 0; other events leave the code out whatever it
    // holds.
    if (e.event == "result")
        out += ",\"code\":" + std::to_string(e.code);
    add(out, "old", e.oldVersion);
    add(out, "new", e.newVersion);
    add(out, "ms", e.ms);
    addFlag(out, "erased", e.erased);
    addFlag(out, "interrupted_upgrade", e.interruptedUpgrade);
    // Entries keep their order, and an empty value is written as "", unlike an empty field of the
    // Event itself.
    if (!e.settings.empty()) {
        out += ",\"settings\":{";
        for (std::size_t i = 0; i < e.settings.size(); ++i)
            out += (i ? "," : "") + jsonText(e.settings[i].first) + ":" +
                   jsonText(e.settings[i].second);
        out += '}';
    }
    out += '}';
    return out;
}

// Gives a complete Event or nothing; one filled halfway is not handed out.
std::optional<Event> fromJson(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    Reader r(line);
    if (!r.take('{'))
        return std::nullopt;
    Event e;
    // Held back until the object has closed, so the bytes win whether "text" stands before or
    // after "text_hex". The pointers lead into e, which stays in place until then.
    std::vector<std::pair<std::string*, std::string>> exact;  // the "_hex" fields
    bool first = true;
    while (!r.take('}')) {
        if (!first && !r.take(','))
            return std::nullopt;
        first = false;
        const auto key = r.string();
        if (!key || !r.take(':'))
            return std::nullopt;
        const char c = r.peek();
        // A key of ours with another kind of value is not a line we wrote:
        // a result's code as text would read as 0, done.
        const char kind = c == '"' ? 's' : c == 't' || c == 'f' ? 'b' : c == '{' ? 'o' : 'n';
        // For example "code":"5" is of kind 's' where 'n' is wanted, and the line is refused; kind
        // 0 lets an unknown key pass this test.
        if (const char want = kindOf(*key); want != 0 && want != kind)
            return std::nullopt;
        if (kind == 'o') {
            // Given twice, one would hide the other.
            if (*key != "settings" || !e.settings.empty() || !readSettings(r, e.settings))
                return std::nullopt;
        } else if (c == '"') {
            auto v = r.string();
            if (!v)
                return std::nullopt;
            if (const std::string_view of = hexOf(*key); !of.empty()) {
                auto bytes = unhex(*v);
                if (!bytes)
                    return std::nullopt;
                exact.emplace_back(stringField(e, of), std::move(*bytes));
                continue;
            }
            // An unknown key has no field, so its text is read and dropped. When a string key
            // comes twice the later value stands.
            if (std::string* field = stringField(e, *key))
                *field = std::move(*v);
        } else if (c == 't' || c == 'f') {
            const auto v = r.boolean();
            if (!v)
                return std::nullopt;
            if (*key == "adapter")
                e.adapter = *v;
            else if (*key == "erased")
                e.erased = *v;
            else if (*key == "interrupted_upgrade")
                e.interruptedUpgrade = *v;
        } else {
            const auto v = r.number();
            if (!v)
                return std::nullopt;
            if (*key == "t") {
                e.t = *v;
            } else if (*key == "ms") {
                e.ms = *v;
            } else if (*key == "left") {
                // A negative count would be taken for the -1 that means not told, and toJson
                // writes none.
                if (*v < 0)
                    return std::nullopt;
                e.left = *v;
            } else if (*key == "line" || *key == "lines" || *key == "code") {
                const auto i = asInt(v);
                if (!i)
                    return std::nullopt;
                (*key == "line" ? e.line : *key == "lines" ? e.lines : e.code) = *i;
            }
        }
    }
    // The bytes win over their text, which could not hold them.
    for (auto& [field, bytes] : exact)
        *field = std::move(bytes);
    // Refuses anything but blanks after the closing brace. The event's name is tested only now
    // because "event_hex" may have set it just above.
    if (!r.atEnd() || e.event.empty())
        return std::nullopt;
    return e;
}

}  // namespace isdnta::shell
