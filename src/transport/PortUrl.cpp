/*
 * Splits a port URL into kind, host and port, and writes one back. The parser goes from left to
 * right: the scheme, a check for a user, the host in its bracketed or plain form, then the port's
 * digits. The first rule broken ends it, with the reason stored for the caller. Hosts are checked
 * for their characters only; nothing is resolved or connected here.
 */
#include "transport/PortUrl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace isdnta {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Lets a failed check be one return statement. A null why drops the reason, and a successful parse
// leaves *why as it was.
std::optional<PortUrl> refuse(std::string* why, std::string text) {
    if (why)
        *why = std::move(text);
    return std::nullopt;
}

bool hostChar(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool looksLikePortUrl(std::string_view text) {
    return text.find("://") != std::string_view::npos;
}

std::optional<PortUrl> parsePortUrl(std::string_view text, std::string* why) {
    const std::size_t sep = text.find("://");
    if (sep == std::string_view::npos)
        return refuse(why, "not a URL: tcp://HOST:PORT or rfc2217://HOST:PORT");
    const std::string scheme = lower(text.substr(0, sep));
    PortUrl url;
    if (scheme == "tcp")
        url.kind = PortUrl::Kind::Tcp;
    else if (scheme == "rfc2217")
        url.kind = PortUrl::Kind::Rfc2217;
    else
        return refuse(
            why, "unknown kind \"" + std::string(text.substr(0, sep)) + "\": tcp:// or rfc2217://");
    std::string_view rest = text.substr(sep + 3);
    // Asked before the host is split off: in "user:word@host:1" the second colon would otherwise
    // bring the advice about IPv6 brackets.
    if (rest.find('@') != std::string_view::npos)
        return refuse(why, "no user may be given: HOST:PORT only");
    std::string_view portText;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return refuse(why, "an IPv6 address without its closing ]");
        url.host = std::string(rest.substr(1, close - 1));
        if (url.host.empty() ||
            !std::all_of(
                url.host.begin(), url.host.end(),
                [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }) ||
            url.host.find(':') == std::string::npos)
            return refuse(why, "not an IPv6 address in brackets: [" + url.host + "]");
        rest = rest.substr(close + 1);
        if (!rest.starts_with(':'))
            return refuse(why, "no port: HOST:PORT");
        portText = rest.substr(1);
    } else {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) {
            const std::size_t slash = rest.find('/');
            if (slash != std::string_view::npos)
                return refuse(why, "nothing may follow the port");
            return refuse(why, "no port: HOST:PORT");
        }
        url.host = std::string(rest.substr(0, colon));
        portText = rest.substr(colon + 1);
        // For "::1:2001" the first colon leaves an empty host and ":1:2001" as the port. This
        // check stands before the one for an empty host, so the reason given is the missing
        // brackets.
        if (portText.find(':') != std::string_view::npos)
            return refuse(why, "an IPv6 address goes in brackets: [::1]:PORT");
        if (url.host.empty())
            return refuse(why, "no host: HOST:PORT");
        if (!std::all_of(url.host.begin(), url.host.end(), hostChar))
            return refuse(why, "not a host name: " + url.host);
    }
    // The index of the first character that is no digit: 0 for an empty port, 4 for "2001/x", the
    // whole length for a good one.
    const std::size_t digits = std::find_if(portText.begin(), portText.end(),
                                            [](unsigned char c) { return !std::isdigit(c); }) -
                               portText.begin();
    if (digits == 0)
        return refuse(why, "no port: HOST:PORT");
    if (digits < portText.size())
        return refuse(why, "nothing may follow the port");
    // Leading zeros are still plain decimal (no server reads them as octal),
    // so "007301" is 7301; only the digits after them count against the limit.
    const std::string_view significant =
        portText.substr(std::min(portText.find_first_not_of('0'), portText.size()));
    // Six or more significant digits are out of range whatever they are, so atoi never gets a
    // number too big for an int. A port of zeros only leaves an empty string, which atoi reads as
    // 0; both cases fail the range check below.
    const int port = significant.size() > 5 ? 0 : std::atoi(std::string(significant).c_str());
    if (port < 1 || port > 65535)
        return refuse(why, "the port is 1..65535, not " + std::string(portText));
    url.port = port;
    return url;
}

std::string portUrlText(const PortUrl& url) {
    // Only an IPv6 host can hold a colon after parsing, so this puts back the brackets the parser
    // took off, and the text parses to an equal PortUrl.
    const bool v6 = url.host.find(':') != std::string::npos;
    return std::string(url.kind == PortUrl::Kind::Tcp ? "tcp://" : "rfc2217://") +
           (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

}  // namespace isdnta
