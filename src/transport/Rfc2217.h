// Rfc2217: the client's side of telnet with the COM port option (RFC 854,
// 855, 1143, 2217), as bytes in and bytes out, without a socket.
//
// How it works: the client sends opening() on connecting: WILL and DO
// TRANSMIT-BINARY (so a CR goes as it is, both ways) and WILL COM-PORT-OPTION.
// The line's settings (baud rate, data size, parity, stop size, flow control)
// go out once the server has said DO COM-PORT-OPTION, since RFC 2217 lets a
// client send them only then; they come out of takeReplies() with the answers
// to the server's negotiation. Our data goes out through encode(): each 0xFF
// doubled, nothing else changed. feed() takes what the server sent, in pieces
// of any size, and gives back its data (IAC IAC as one 0xFF), taking out the
// telnet commands: DO, DONT, WILL and WONT are answered as RFC 1143 answers
// them, from each option's state, so no answer loops and nothing agreed or
// refused already is answered again (BINARY both ways and our
// COM-PORT-OPTION are agreed to, anything else refused); a subnegotiation of
// COM-PORT-OPTION records the server's answer to a setting (its code ours +
// 100) as the line it confirmed, the line and modem states it notifies, a
// flow suspension and purges done; any other command (NOP, GA, AYT...) is
// dropped. A value longer than RFC 2217's is read as far as the RFC
// defines it: sredird confirms the baud rate in 8 bytes, the rate and four
// zeros, of which the first 4 are the rate; a 1-byte value is its first
// byte; a suspend or resume has none. A shorter value is dropped, and why()
// tells it. A subnegotiation is kept to kMaxSubnegotiation bytes: a longer
// one is skipped to its IAC SE and dropped; an IAC with neither IAC nor SE
// after it ends a subnegotiation (dropped) and is taken as the command it
// starts. An IAC before a byte that is no command drops the IAC alone: a
// server that did not double a 0xFF loses that byte only. state() says whether the line is
// ready (every option agreed, every setting confirmed as asked), still
// waiting or refused, and why() says for what, in the terms of what the
// server did say: nothing at all, only data (its first line quoted), an
// answer too short to read, a setting other than asked, or which answers
// are missing.
//
// Interface:
//   ComLine                     a line's settings: baud, data size, parity,
//                               stop size, control (RFC 2217 codes)
//   Rfc2217Client(line)         the client asking for `line` (115200 8N1,
//                               RTS/CTS flow control unless told)
//   opening()                   the bytes to send first
//   encode(data)                our data as it goes on the connection
//   purgeRx()                   the bytes asking the server to drop what it
//                               has received from the line and not sent us
//   feed(bytes)                 the server's bytes; returns the data in them
//   takeReplies()               the bytes to send in answer, emptied
//   confirmed()                 what the server has confirmed or told so far
//   state() / why()             Ready, Waiting or Refused, and for what
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace isdnta {

struct ComLine {
    std::uint32_t baud = 115200;
    std::uint8_t dataSize = 8;
    std::uint8_t parity = 1;    // NONE
    std::uint8_t stopSize = 1;  // one stop bit
    std::uint8_t control = 3;   // hardware (RTS/CTS) flow control
    bool operator==(const ComLine&) const = default;
};

// What the server said of the line; a setting not yet answered is empty.
struct ComLineReport {
    std::optional<std::uint32_t> baud;
    std::optional<std::uint8_t> dataSize, parity, stopSize, control;
    // The last line and modem states notified.
    std::optional<std::uint8_t> lineState, modemState;
    // The server asked us to hold our output (FLOWCONTROL-SUSPEND).
    bool suspended = false;
    // Receive or transmit purges the server has confirmed.
    int purges = 0;
    bool operator==(const ComLineReport&) const = default;
};

class Rfc2217Client {
  public:
    static constexpr std::size_t kMaxSubnegotiation = 64;
    enum class State { Waiting, Ready, Refused };

    explicit Rfc2217Client(ComLine line = {});

    static std::string opening();
    static std::string encode(std::string_view data);
    static std::string purgeRx();
    std::string feed(std::string_view bytes);
    std::string takeReplies();
    const ComLineReport& confirmed() const { return report_; }
    State state() const;
    std::string why() const;

  private:
    // RFC 1143's states for one side of one option; we never ask to stop.
    enum class Q : std::uint8_t { No, WantYes, Yes };
    enum class Parse : std::uint8_t { Data, Iac, Verb, Sub, SubIac };

    void command(unsigned char byte, std::string& data);
    void negotiate(unsigned char verb, unsigned char option);
    void keep(char byte);
    void subnegotiation();
    void send(unsigned char verb, unsigned char option);
    std::pair<State, std::string> verdict() const;

    ComLine line_;
    ComLineReport report_;
    // The three options we asked for in opening(); any other is refused.
    Q usBinary_ = Q::WantYes, usComPort_ = Q::WantYes, themBinary_ = Q::WantYes;
    Parse parse_ = Parse::Data;
    unsigned char verb_ = 0;
    std::string sub_;
    bool subTooLong_ = false;
    std::string replies_;
    // What the server has said, for why(): whether anything, any telnet
    // command, the start of its data, and each setting's last answer too
    // short to read (by setting, baud rate first), cleared by a good one.
    bool heardAnything_ = false, heardTelnet_ = false;
    std::string firstData_;
    std::optional<std::string> shortAnswer_[5];
};

}  // namespace isdnta
