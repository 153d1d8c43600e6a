#include "sim/Adapter.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace isdnta::sim {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string framed(const std::string& text) {
    return "\r\n" + text + "\r\n";
}

bool parseNumber(std::string_view s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

}  // namespace

bool parseAdapterOptions(std::string_view knobs, AdapterOptions& out, std::string* error) {
    auto fail = [&](std::string_view word) {
        if (error)
            *error = "unknown adapter option: " + std::string(word);
        return false;
    };
    while (!knobs.empty()) {
        const auto comma = knobs.find(',');
        std::string_view word = knobs.substr(0, comma);
        knobs = comma == std::string_view::npos ? std::string_view{} : knobs.substr(comma + 1);
        if (word.empty() || word == "sim" || word == "adapter")
            continue;
        const auto eq = word.find('=');
        const std::string_view key = word.substr(0, eq);
        const std::string_view val = eq == std::string_view::npos ? "" : word.substr(eq + 1);
        long long n = 0;
        if (word == "silent") {
            out.mode = AdapterOptions::Mode::Silent;
        } else if (word == "other") {
            out.mode = AdapterOptions::Mode::OtherDevice;
        } else if (key == "version" && eq != std::string_view::npos) {
            out.versionLine = std::string(val);
        } else if (key == "delay" && parseNumber(val, n)) {
            out.replyDelay = n;
        } else if (key == "chunk" && parseNumber(val, n)) {
            out.chunk = static_cast<std::size_t>(n);
        } else if (key == "gap" && parseNumber(val, n)) {
            out.chunkGap = n;
        } else {
            return fail(word);
        }
    }
    return true;
}

Adapter::Adapter(AdapterOptions opts) : opts_(std::move(opts)) {}

std::string Adapter::receive(std::string_view bytes) {
    if (opts_.mode == AdapterOptions::Mode::Silent)
        return {};
    std::string out;
    for (char c : bytes) {
        if (echo_)
            out += c;
        if (c == '\r') {
            commands_.push_back(line_);
            out += execute(line_);
            line_.clear();
        } else if (c == '\b') {
            if (!line_.empty())
                line_.pop_back();
        } else if (c != '\n' && line_.size() < 256) {
            line_ += c;
        }
    }
    return out;
}

std::string Adapter::execute(const std::string& raw) {
    const std::string cmd = upper(raw);
    if (cmd.empty())
        return {};
    if (cmd.rfind("AT", 0) != 0)
        return framed("ERROR");
    const std::string body = cmd.substr(2);
    const bool other = opts_.mode == AdapterOptions::Mode::OtherDevice;
    if (body.empty() || body == "Z" || body == "H" || body == "H0" || body == "H3")
        return framed("OK");
    if (body == "E0" || body == "E1") {
        echo_ = body == "E1";
        return framed("OK");
    }
    if (body == "I" || body == "I0" || body == "I3")
        return framed(other ? opts_.otherDeviceLine : opts_.versionLine) + framed("OK");
    return framed("ERROR");
}

}  // namespace isdnta::sim
