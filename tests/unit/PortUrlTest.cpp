// Ports on terminal servers, named by URL.
#include <gtest/gtest.h>

#include "transport/PortUrl.h"

namespace isdnta {
namespace {

using K = PortUrl::Kind;

TEST(PortUrl, HostPortAndKind) {
    const std::vector<std::pair<const char*, PortUrl>> cases = {
        {"tcp://127.0.0.1:2000", {K::Tcp, "127.0.0.1", 2000}},
        {"rfc2217://ts1.example:7001", {K::Rfc2217, "ts1.example", 7001}},
        {"TCP://host:1", {K::Tcp, "host", 1}},
        {"RFC2217://host-2_b:65535", {K::Rfc2217, "host-2_b", 65535}},
        {"tcp://[::1]:2000", {K::Tcp, "::1", 2000}},
        {"rfc2217://[fe80::1:2]:23", {K::Rfc2217, "fe80::1:2", 23}},
        {"tcp://[::ffff:127.0.0.1]:9", {K::Tcp, "::ffff:127.0.0.1", 9}},
        {"tcp://host:02000", {K::Tcp, "host", 2000}},
        {"tcp://127.0.0.1:007301", {K::Tcp, "127.0.0.1", 7301}},
        {"tcp://host:0000000065535", {K::Tcp, "host", 65535}}};
    for (const auto& [text, url] : cases) {
        // Shown only when the comparison fails. A refused URL gives nullopt, which equals no
        // PortUrl, and the reason then explains the failure.
        std::string why;
        EXPECT_EQ(parsePortUrl(text, &why), url) << text << ": " << why;
    }
}

TEST(PortUrl, BadUrlsAreRefusedWithWhy) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"udp://host:2000", "unknown kind \"udp\": tcp:// or rfc2217://"},
        {"://host:2000", "unknown kind \"\": tcp:// or rfc2217://"},
        {"telnet://host:23", "unknown kind \"telnet\": tcp:// or rfc2217://"},
        {"tcp://host", "no port: HOST:PORT"},
        {"tcp://host:", "no port: HOST:PORT"},
        {"tcp://", "no port: HOST:PORT"},
        {"tcp://:2000", "no host: HOST:PORT"},
        {"tcp://host:0", "the port is 1..65535, not 0"},
        {"tcp://host:65536", "the port is 1..65535, not 65536"},
        {"tcp://host:999999", "the port is 1..65535, not 999999"},
        {"tcp://host:0000", "the port is 1..65535, not 0000"},
        {"tcp://host:0065536", "the port is 1..65535, not 0065536"},
        {"tcp://host:99999999999999999999", "the port is 1..65535, not 99999999999999999999"},
        {"tcp://host:-1", "no port: HOST:PORT"},
        {"tcp://host:20x", "nothing may follow the port"},
        {"tcp://host:2000/", "nothing may follow the port"},
        {"tcp://host:2000?baud=9600", "nothing may follow the port"},
        {"tcp://host/x", "nothing may follow the port"},
        {"tcp://user@host:2000", "no user may be given: HOST:PORT only"},
        {"tcp://::1:2000", "an IPv6 address goes in brackets: [::1]:PORT"},
        {"tcp://[::1:2000", "an IPv6 address without its closing ]"},
        {"tcp://[::1]", "no port: HOST:PORT"},
        {"tcp://[]:2000", "not an IPv6 address in brackets: []"},
        {"tcp://[host]:2000", "not an IPv6 address in brackets: [host]"},
        {"tcp://ho st:2000", "not a host name: ho st"},
        {"tcp://h\x01:2000", "not a host name: h\x01"}};
    for (const auto& [text, reason] : cases) {
        // Fresh for each case, so a reason left by the one before cannot pass for this one.
        std::string why;
        EXPECT_EQ(parsePortUrl(text, &why), std::nullopt) << text;
        EXPECT_EQ(why, reason) << text;
    }
}

TEST(PortUrl, OnlyTextsWithASchemeAreMeantAsUrls) {
    for (const char* text : {"tcp://h:1", "x://", "udp://h:1"})
        EXPECT_TRUE(looksLikePortUrl(text)) << text;
    for (const char* text : {"/dev/ttyUSB0", "COM1", "sim,delay=50", "tcp:host:1", ""})
        EXPECT_FALSE(looksLikePortUrl(text)) << text;
}

TEST(PortUrl, WrittenBackAsParsed) {
    // Each text here must parse, since the result is dereferenced unchecked. Writing puts the
    // brackets back around an IPv6 host.
    for (const char* text : {"tcp://127.0.0.1:2000", "rfc2217://[::1]:7001", "tcp://a.b:1"})
        EXPECT_EQ(portUrlText(*parsePortUrl(text)), text);
    // The scheme comes back in lower case and the port without its zeros, but the host keeps its
    // case.
    EXPECT_EQ(portUrlText(*parsePortUrl("RFC2217://H:02")), "rfc2217://H:2");
}

}  // namespace
}  // namespace isdnta
