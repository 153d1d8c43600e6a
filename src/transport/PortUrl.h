// PortUrl: a port on a terminal server, named by a URL.
//
// How it works: "tcp://HOST:PORT" is a raw TCP stream, "rfc2217://HOST:PORT"
// telnet with the COM port option (the scheme in any case). HOST is a name,
// an IPv4 address or an IPv6 address in brackets ("[::1]:2000"); PORT is
// 1..65535 in decimal, leading zeros allowed ("007301" is 7301). Nothing
// may follow the port (no path, no query), and nothing may stand before the
// host (no user), since the servers take neither. A text without "://" is
// no URL at all (a device path, COMn, "sim"), so callers ask
// looksLikePortUrl() first and then parse, which refuses a bad URL with a
// reason a person can act on.
//
// Interface:
//   looksLikePortUrl(text)    the text is meant as a URL ("…://…")
//   parsePortUrl(text, why)   the URL, or nothing with *why set
//   portUrlText(url)          the URL written back, scheme in lower case
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace isdnta {

struct PortUrl {
    enum class Kind { Tcp, Rfc2217 };
    Kind kind = Kind::Tcp;
    std::string host;  // without the brackets of an IPv6 address
    int port = 0;
    bool operator==(const PortUrl&) const = default;
};

bool looksLikePortUrl(std::string_view text);
std::optional<PortUrl> parsePortUrl(std::string_view text, std::string* why = nullptr);
std::string portUrlText(const PortUrl& url);

}  // namespace isdnta
