/*
 * Speaks the client's side of telnet and its COM port option over a byte stream that the caller
 * carries. Received bytes go through feed(), a state machine that returns the serial data and
 * turns commands into option states, reported settings and queued replies. The line's settings are
 * queued when the server agrees to the COM port option, so the caller has to send what
 * takeReplies() gives after feeding, or the negotiation stands still. verdict() weighs the
 * reported values against the wanted ones and gives the state together with its reason.
 */
#include "transport/Rfc2217.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace isdnta {

namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                        kSe = 240;
constexpr unsigned char kBinary = 0, kComPort = 44;
// The COM port option's commands, client to server; the server answers + 100.
constexpr unsigned char kSetBaud = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                        kSetControl = 5, kNotifyLineState = 6, kNotifyModemState = 7, kSuspend = 8,
                        kResume = 9, kPurge = 12, kServer = 100;
constexpr unsigned char kPurgeRx = 1;
// How much of a server's first data why() may quote.
constexpr std::size_t kQuoted = 60;

std::string chars(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Only the value is escaped: a 0xFF in it is doubled so that it cannot pass for the start of IAC
// SE, while the framing bytes must stay single.
std::string comPortCommand(unsigned char code, std::string_view value) {
    return chars({kIac, kSb, kComPort, code}) + Rfc2217Client::encode(value) + chars({kIac, kSe});
}

std::string mismatch(const char* what, unsigned got, unsigned wanted) {
    return std::string("the server set ") + what + " to " + std::to_string(got) + ", not " +
           std::to_string(wanted);
}

// "3 bytes (00 01 C2)": an answer too short to read, as it came.
std::string shortValue(const std::string& value) {
    if (value.empty())
        return "no value";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        hex += std::string(hex.empty() ? "" : " ") + kHex[b >> 4] + kHex[b & 15];
    }
    return std::to_string(value.size()) + (value.size() == 1 ? " byte (" : " bytes (") + hex + ")";
}

// The first line of what a server sent as data (a banner, a usage text),
// quoted, unprintable bytes as '?'.
std::string firstLine(std::string_view data) {
    // With nothing but line ends, or no data, the search gives npos; min turns that into the
    // length, so substr() stays in range and the result is an empty pair of quotes.
    const std::size_t start = std::min(data.find_first_not_of("\r\n"), data.size());
    data = data.substr(start, data.find_first_of("\r\n", start) - start);
    std::string line;
    for (const char c : data)
        line += c >= ' ' && c <= '~' ? c : '?';
    return '"' + line + '"';
}

}  // namespace

Rfc2217Client::Rfc2217Client(ComLine line) : line_(line) {}

// Asks for binary in both directions, as telnet would otherwise be free to treat some bytes as
// text, and offers the COM port option. The server's answers arrive in negotiate().
std::string Rfc2217Client::opening() {
    return chars({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPort});
}

// Serial data has to pass through here on its way out: FF 41 goes as FF FF 41, or the server would
// take the FF for the start of a command.
std::string Rfc2217Client::encode(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (const char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == kIac)
            out += c;
    }
    return out;
}

std::string Rfc2217Client::purgeRx() {
    return comPortCommand(kPurge, chars({kPurgeRx}));
}

// The input may be cut anywhere, since parse_, verb_ and sub_ carry an unfinished command over to
// the next call. 41 FF and then FF 42 gives 41 from the first call and FF 42 from the second.
std::string Rfc2217Client::feed(std::string_view bytes) {
    std::string data;
    data.reserve(bytes.size());
    heardAnything_ = heardAnything_ || !bytes.empty();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (parse_) {
            case Parse::Data:
                if (b == kIac)
                    parse_ = Parse::Iac;
                else
                    data += c;
                break;
            case Parse::Iac:
                // Set before command() runs, because command() may move on to Verb or Sub; set
                // afterwards, it would undo that.
                parse_ = Parse::Data;
                if (b == kIac)
                    data += c;
                else
                    command(b, data);
                break;
            case Parse::Verb:
                parse_ = Parse::Data;
                negotiate(verb_, b);
                break;
            case Parse::Sub:
                if (b == kIac)
                    parse_ = Parse::SubIac;
                else
                    keep(c);
                break;
            case Parse::SubIac:
                parse_ = Parse::Sub;
                if (b == kIac) {
                    keep(c);
                } else if (b == kSe) {
                    parse_ = Parse::Data;
                    // One that outgrew the limit is dropped whole, so a cut value is not taken for
                    // an answer.
                    if (!subTooLong_)
                        subnegotiation();
                } else {
                    // No IAC SE: the subnegotiation is dropped, the command taken.
                    parse_ = Parse::Data;
                    command(b, data);
                }
                break;
        }
    }
    // Gathered over several calls until kQuoted bytes are held, for verdict() to quote when no
    // telnet was heard.
    if (firstData_.size() < kQuoted)
        firstData_ += data.substr(0, kQuoted - firstData_.size());
    return data;
}

void Rfc2217Client::command(unsigned char byte, std::string& data) {
    // A stray 0xFF before a lower byte is no sign of telnet, so a server of plain data is still
    // reported as one.
    heardTelnet_ = heardTelnet_ || byte >= kSe;
    if (byte >= kWill && byte <= kDont) {
        verb_ = byte;
        parse_ = Parse::Verb;
    } else if (byte == kSb) {
        // Cleared at the start, so nothing is left over from a subnegotiation that was broken off.
        sub_.clear();
        subTooLong_ = false;
        parse_ = Parse::Sub;
    } else if (byte < kSe) {
        data += static_cast<char>(byte);  // no command: a lone 0xFF lost, not this byte
    }
    // NOP, GA, AYT, DM and the rest ask nothing of a serial line.
}

// WILL and WONT speak of the server's side, DO and DONT of ours, so binary has one state for each
// direction. The COM port option is taken on our side only: a server's own WILL for it is refused
// like an unknown option.
void Rfc2217Client::negotiate(unsigned char verb, unsigned char option) {
    const bool theirs = verb == kWill || verb == kWont;
    const bool on = verb == kWill || verb == kDo;
    Q* q = nullptr;
    if (option == kBinary)
        q = theirs ? &themBinary_ : &usBinary_;
    else if (option == kComPort && !theirs)
        q = &usComPort_;
    const unsigned char yes = theirs ? kDo : kWill, no = theirs ? kDont : kWont;
    if (!q) {
        // Refused: a request to enable is answered, a refusal needs no answer.
        if (on)
            send(no, option);
        return;
    }
    if (on) {
        // A yes to our own request is already the answer, and a repeated yes changes nothing.
        // Replying to those as well could keep both ends answering each other without end.
        if (*q == Q::No)
            send(yes, option);  // the server asks first: agreed
        // Read before the state changes. A repeated DO does not send the settings again, but a DO
        // after a DONT does.
        const bool newlyOn = *q != Q::Yes;
        *q = Q::Yes;
        if (newlyOn && q == &usComPort_) {
            // RFC 2217: the settings may go once the option is agreed.
            std::uint32_t baud = line_.baud;
            // Highest byte first: 115200 is 0x0001C200 and goes as 00 01 C2 00.
            std::string be(4, '\0');
            for (int i = 3; i >= 0; --i, baud >>= 8)
                be[i] = static_cast<char>(baud & 0xFF);
            replies_ += comPortCommand(kSetBaud, be);
            replies_ += comPortCommand(kSetDataSize, chars({line_.dataSize}));
            replies_ += comPortCommand(kSetParity, chars({line_.parity}));
            replies_ += comPortCommand(kSetStopSize, chars({line_.stopSize}));
            replies_ += comPortCommand(kSetControl, chars({line_.control}));
        }
    } else {
        if (*q == Q::Yes)
            send(no, option);  // agreed before: the change is acknowledged
        *q = Q::No;            // an answer to our request, or a refusal again
    }
}

// Bounds what a subnegotiation without an end can make us hold; the rest is discarded and the flag
// remembers it.
void Rfc2217Client::keep(char byte) {
    if (sub_.size() < kMaxSubnegotiation)
        sub_ += byte;
    else
        subTooLong_ = true;
}

void Rfc2217Client::subnegotiation() {
    // The option and the command code must both be there before sub_[1] is read.
    if (sub_.size() < 2 || static_cast<unsigned char>(sub_[0]) != kComPort)
        return;
    const auto code = static_cast<unsigned char>(sub_[1]);
    const std::string_view value = std::string_view(sub_).substr(2);
    using Field = std::optional<std::uint8_t> ComLineReport::*;
    // The codes are int because adding kServer to a command promotes both.
    static constexpr std::pair<int, Field> kOneByte[] = {
        {kServer + kSetDataSize, &ComLineReport::dataSize},
        {kServer + kSetParity, &ComLineReport::parity},
        {kServer + kSetStopSize, &ComLineReport::stopSize},
        {kServer + kSetControl, &ComLineReport::control},
        {kServer + kNotifyLineState, &ComLineReport::lineState},
        {kServer + kNotifyModemState, &ComLineReport::modemState}};
    // A value is read as far as RFC 2217 defines it, whatever follows.
    const std::size_t size = code == kServer + kSetBaud ? 4 : 1;
    // Slot 0 is the baud rate and slot 4 the control setting, the same order as the settings table
    // in verdict(), which reads these by index; the two must change together. A full answer clears
    // an earlier short one.
    if (code >= kServer + kSetBaud && code <= kServer + kSetControl)
        shortAnswer_[code - kServer - kSetBaud] =
            value.size() < size ? std::optional<std::string>(value) : std::nullopt;
    for (const auto& [c, field] : kOneByte)
        if (c == code && !value.empty())
            report_.*field = static_cast<std::uint8_t>(value[0]);
    if (code == kServer + kSetBaud && value.size() >= size) {
        std::uint32_t baud = 0;
        for (const char c : value.substr(0, size))
            baud = baud << 8 | static_cast<unsigned char>(c);
        report_.baud = baud;
    } else if (code == kServer + kSuspend || code == kServer + kResume) {
        report_.suspended = code == kServer + kSuspend;
    } else if (code == kServer + kPurge && !value.empty() && value[0] >= 1 && value[0] <= 3) {
        // A count and not a flag, so that one purge's answer can be told from the next.
        ++report_.purges;
    }
    // The signature and the masks: nothing the line needs.
}

void Rfc2217Client::send(unsigned char verb, unsigned char option) {
    replies_ += chars({kIac, verb, option});
}

std::string Rfc2217Client::takeReplies() {
    // Emptied as it is handed over, so no reply goes out twice.
    return std::exchange(replies_, {});
}

// Refusals come first: a refused option or a setting that differs decides at once, even while
// other answers are missing. Then come the reasons to wait, from total silence to single settings,
// and Ready is what remains when none applies.
std::pair<Rfc2217Client::State, std::string> Rfc2217Client::verdict() const {
    if (usBinary_ == Q::No)
        return {State::Refused, "the server refused to take binary data"};
    if (themBinary_ == Q::No)
        return {State::Refused, "the server refused to send binary data"};
    if (usComPort_ == Q::No)
        return {State::Refused, "the server refused the COM port option (RFC 2217)"};
    // Converting to 32 bits keeps an absent report absent, so a setting without an answer is not
    // compared as 0.
    const struct {
        const char* what;
        const std::optional<std::uint32_t> got;
        std::uint32_t wanted;
    } settings[] = {{"the baud rate", report_.baud, line_.baud},
                    {"the data size", report_.dataSize, line_.dataSize},
                    {"the parity", report_.parity, line_.parity},
                    {"the stop size", report_.stopSize, line_.stopSize},
                    {"the flow control", report_.control, line_.control}};
    for (const auto& s : settings)
        if (s.got && *s.got != s.wanted)
            return {State::Refused, mismatch(s.what, *s.got, s.wanted)};
    if (!heardAnything_)
        return {State::Waiting, "the server sent nothing"};
    if (!heardTelnet_)
        return {State::Waiting, "the server sent no telnet, only data: " + firstLine(firstData_)};
    std::string said, awaited;
    const auto missing = [&awaited](const char* what) {
        awaited += (awaited.empty() ? "" : ", ") + std::string(what);
    };
    if (usBinary_ != Q::Yes || themBinary_ != Q::Yes)
        missing("binary data");
    // The settings are sent only after this option is agreed, so until then it is named alone and
    // not the five answers nobody has asked for.
    if (usComPort_ != Q::Yes) {
        missing("the COM port option");
    } else {
        for (std::size_t i = 0; i < std::size(settings); ++i) {
            if (settings[i].got)
                continue;
            // An answer that came too short is told apart from silence, with its bytes shown, but
            // it still keeps the state at Waiting.
            if (const auto& value = shortAnswer_[i])
                said += std::string(said.empty() ? "" : "; ") + "the server answered " +
                        settings[i].what + " with " + shortValue(*value) + ", too short to read";
            else
                missing(settings[i].what);
        }
    }
    if (!awaited.empty())
        said += (said.empty() ? "" : "; ") + ("no answer from the server to " + awaited);
    if (!said.empty())
        return {State::Waiting, said};
    return {State::Ready, ""};
}

Rfc2217Client::State Rfc2217Client::state() const {
    return verdict().first;
}

std::string Rfc2217Client::why() const {
    return verdict().second;
}

}  // namespace isdnta
