// Telnet with the COM port option, as the client speaks it: the bytes it
// sends, the data it takes out of the server's stream however that is split,
// its answers to the server's negotiation and what it records of the line.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "transport/Rfc2217.h"

namespace isdnta {
namespace {

// Plain ints, since most of these values don't fit a signed char; b() narrows them one at a time.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, GA = 249,
              AYT = 246, DM = 242, NOP = 241, SE = 240;
constexpr int BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, LINEMODE = 34, COMPORT = 44;

// Builds the string byte by byte because the streams hold zero bytes, at which a string made from
// a literal would end.
std::string b(std::initializer_list<int> bytes) {
    std::string s;
    for (const int v : bytes)
        s += static_cast<char>(v);
    return s;
}

std::string cmd(int verb, int option) {
    return b({IAC, verb, option});
}

// A COM port subnegotiation with its value as it is on the wire.
std::string sub(int code, std::initializer_list<int> wireValue) {
    // The value goes in untouched, so a caller must write each 0xFF in it twice. The baud rate
    // 65535 is therefore {0, 0, IAC, IAC, IAC, IAC}, six bytes for a value of four.
    return b({IAC, SB, COMPORT, code}) + b(wireValue) + b({IAC, SE});
}

// The server's answers to opening().
const std::string kAgreed = cmd(DO, BINARY) + cmd(WILL, BINARY) + cmd(DO, COMPORT);
// 115200 8N1 with hardware flow control, as the client asks and a server confirms.
const std::string kSettings =
    sub(1, {0, 1, 0xC2, 0}) + sub(2, {8}) + sub(3, {1}) + sub(4, {1}) + sub(5, {3});
// A server confirms with the client's code plus 100. The baud rate part is 10 bytes long, 4 of
// header, 4 of value and 2 of ending, so kConfirmed.substr(10) in later tests is everything but
// the baud rate.
const std::string kConfirmed =
    sub(101, {0, 1, 0xC2, 0}) + sub(102, {8}) + sub(103, {1}) + sub(104, {1}) + sub(105, {3});

// What kConfirmed records.
const ComLineReport kAsAsked = [] {
    // The baud rate travels with its high byte first: 0, 1, 0xC2, 0 is 65536 + 194 * 256 = 115200.
    // The fields not set here keep their defaults, which stand for nothing heard yet.
    ComLineReport r;
    r.baud = 115200;
    r.dataSize = 8;
    r.parity = 1;
    r.stopSize = 1;
    r.control = 3;
    return r;
}();

// The opening is built without a client and takeReplies() doesn't hand it out, so the caller has
// to send it itself. The other tests skip that step, yet their clients treat the three offers as
// made.
TEST(Rfc2217, OpeningAndPurgeBytes) {
    EXPECT_EQ(Rfc2217Client::opening(), cmd(WILL, BINARY) + cmd(DO, BINARY) + cmd(WILL, COMPORT));
    EXPECT_EQ(Rfc2217Client::purgeRx(), sub(12, {1}));
    Rfc2217Client client;
    EXPECT_EQ(client.takeReplies(), "") << "nothing before the server speaks";
}

TEST(Rfc2217, SettingsGoOutOnceTheServerTakesTheOptionWithIacDoubled) {
    const struct {
        const char* name;
        ComLine line;
        std::string settings;
    } cases[] = {
        {"115200 8N1 RTS/CTS", {}, kSettings},
        {"9600 7E2 XON/XOFF",
         {9600, 7, 3, 2, 2},
         sub(1, {0, 0, 0x25, 0x80}) + sub(2, {7}) + sub(3, {3}) + sub(4, {2}) + sub(5, {2})},
        {"0xFF in the baud rate",
         {65535, 8, 1, 1, 3},
         sub(1, {0, 0, IAC, IAC, IAC, IAC}) + sub(2, {8}) + sub(3, {1}) + sub(4, {1}) +
             sub(5, {3})},
        {"0xFF in every value",
         {0xFFFFFFFF, 255, 255, 255, 255},
         sub(1, {IAC, IAC, IAC, IAC, IAC, IAC, IAC, IAC}) + sub(2, {IAC, IAC}) +
             sub(3, {IAC, IAC}) + sub(4, {IAC, IAC}) + sub(5, {IAC, IAC})},
    };
    // Binary is agreed first and the COM port option last, to show that the settings wait for the
    // option and not for just any agreement. 9600 goes out as 0x25, 0x80, which is 37 * 256 + 128.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rfc2217Client client(c.line);
        EXPECT_EQ(client.feed(cmd(DO, BINARY) + cmd(WILL, BINARY)), "");
        EXPECT_EQ(client.takeReplies(), "") << "not before the option is agreed";
        EXPECT_EQ(client.feed(cmd(DO, COMPORT)), "");
        EXPECT_EQ(client.takeReplies(), c.settings);
        // A repeated DO for an option already on changes nothing. Answering it could set off an
        // endless exchange with a server that answers in turn.
        client.feed(cmd(DO, COMPORT));
        EXPECT_EQ(client.takeReplies(), "") << "once only";
    }
}

TEST(Rfc2217, OurDataHasEachIacDoubledAndNothingElseChanged) {
    // Only the value 255 is special in outgoing data. The other command codes mean something only
    // after an IAC, so SE, SB, WILL and DO pass as they are, and a CR gets no NUL or LF added.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"ATI3\r", "ATI3\r"},
        {b({'\r', 0, '\n'}), b({'\r', 0, '\n'})},
        {b({IAC}), b({IAC, IAC})},
        {b({'a', IAC, IAC, 'b'}), b({'a', IAC, IAC, IAC, IAC, 'b'})},
        {b({SE, SB, WILL, DO, 0xFE}), b({SE, SB, WILL, DO, 0xFE})},
    };
    for (const auto& [data, wire] : cases)
        EXPECT_EQ(Rfc2217Client::encode(data), wire) << testing::PrintToString(data);
}

struct Exchange {
    std::string data;
    std::string replies;
    ComLineReport report;
    std::string why;
    // Compares all four members, so two ways of cutting a stream must agree on the recorded line
    // and the reason text as well as on the bytes.
    bool operator==(const Exchange&) const = default;
};

// GoogleTest finds this by its name and argument type when it prints an Exchange. The report and
// the reason are left out, so a mismatch in those alone shows equal data and replies.
void PrintTo(const Exchange& e, std::ostream* os) {
    *os << "data " << testing::PrintToString(e.data) << ", replies "
        << testing::PrintToString(e.replies);
}

// Feeds the pieces to a fresh client that wants the default line. Replies are collected after each
// piece, so joining them also shows that taking them early neither loses nor repeats any. The
// pieces are views, and the string behind them must outlive the call.
Exchange run(const std::vector<std::string_view>& pieces) {
    Rfc2217Client client;
    Exchange e;
    for (const auto p : pieces) {
        e.data += client.feed(p);
        e.replies += client.takeReplies();
    }
    e.report = client.confirmed();
    e.why = client.why();
    return e;
}

struct StreamCase {
    const char* name;
    std::string stream;  // from the server
    std::string data;
    std::string replies;
};

// Whole, byte by byte and cut at any two places, a stream gives the same.
void expectSplitsAgree(const std::string& s, const Exchange& whole) {
    // Cutting everywhere puts a boundary between an IAC and its verb, between verb and option,
    // inside a value and between the two halves of a doubled 0xFF. The parser has to carry its
    // state over each of these from one feed() to the next.
    const std::string_view v(s);
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < v.size(); ++i)
        bytes.push_back(v.substr(i, 1));
    EXPECT_EQ(run(bytes), whole) << "byte by byte";
    // Both loops run up to the size itself, so empty pieces at the start, middle and end are tried
    // too. A stream of n bytes takes (n + 1)(n + 2) / 2 runs, 10 for 3 bytes, each over the whole
    // stream, so the cost grows with the cube of the length.
    for (std::size_t i = 0; i <= v.size(); ++i)
        for (std::size_t j = i; j <= v.size(); ++j) {
            const Exchange split = run({v.substr(0, i), v.substr(i, j - i), v.substr(j)});
            if (split != whole) {
                ADD_FAILURE() << "cut at " << i << " and " << j << ": "
                              << testing::PrintToString(split);
                // Stops at the first bad cut; one parser error would otherwise be reported for
                // hundreds of them.
                return;
            }
        }
}

TEST(Rfc2217, TheServersStreamGivesItsDataAndAnswersHoweverSplit) {
    // A request is answered only when it changes something or has to be refused. DO BINARY right
    // after the opening accepts our offer and gets no reply, but after a DONT BINARY has ended
    // that offer, the same DO is a new request and gets WILL BINARY. Each direction of BINARY is
    // kept apart: DO and DONT concern what we send, WILL and WONT what the server sends.
    const StreamCase cases[] = {
        {"plain data", "ATI3\r\r\nOK\r\n", "ATI3\r\r\nOK\r\n", ""},
        {"doubled 0xFF", b({'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC}), b({'a', IAC, 'b', IAC, IAC}),
         ""},
        {"commands dropped", b({'O', IAC, NOP, 'K', IAC, GA, IAC, AYT, IAC, DM, IAC, SE, '\r'}),
         "OK\r", ""},
        {"an IAC before no command drops the IAC alone", b({'a', IAC, 'x', IAC, 0}),
         b({'a', 'x', 0}), ""},
        {"agreement answered by the settings alone", "A" + kAgreed + "T", "AT", kSettings},
        {"agreement repeated: not answered again", kAgreed + "x" + kAgreed, "x", kSettings},
        {"options refused",
         cmd(DO, ECHO) + cmd(WILL, SGA) + "1" + cmd(DO, TTYPE) + cmd(WILL, COMPORT), "1",
         cmd(WONT, ECHO) + cmd(DONT, SGA) + cmd(WONT, TTYPE) + cmd(DONT, COMPORT)},
        {"each request to enable a refused option answered", cmd(DO, ECHO) + cmd(DO, ECHO), "",
         cmd(WONT, ECHO) + cmd(WONT, ECHO)},
        {"refusals of what we never had: no answer",
         cmd(WONT, ECHO) + cmd(DONT, LINEMODE) + cmd(WONT, SGA), "", ""},
        {"a refusal of our refusal: no answer", cmd(WILL, ECHO) + cmd(WONT, ECHO), "",
         cmd(DONT, ECHO)},
        {"a refusal of our request: no answer",
         cmd(DONT, BINARY) + cmd(WONT, BINARY) + cmd(DONT, COMPORT), "", ""},
        {"an agreed option turned off: acknowledged once",
         kAgreed + cmd(DONT, BINARY) + cmd(WONT, BINARY) + cmd(DONT, BINARY), "",
         kSettings + cmd(WONT, BINARY) + cmd(DONT, BINARY)},
        {"the server asking again after a refusal: agreed",
         cmd(DONT, BINARY) + cmd(DO, BINARY) + cmd(WONT, BINARY) + cmd(WILL, BINARY), "",
         cmd(WILL, BINARY) + cmd(DO, BINARY)},
        {"the option asked for by the server: agreed with the settings",
         cmd(DONT, COMPORT) + cmd(DO, COMPORT), "", cmd(WILL, COMPORT) + kSettings},
        {"option 255", b({IAC, DO, IAC, 'x', IAC, WILL, IAC}), "x",
         b({IAC, WONT, IAC, IAC, DONT, IAC})},
        {"confirmations and notifications taken out",
         "<" + kConfirmed + sub(106, {0x60}) + sub(107, {0x30}) + sub(112, {1}) + ">", "<>", ""},
        {"a mixed stream",
         b({'A', IAC, IAC}) + cmd(DO, BINARY) + "T" + cmd(WILL, ECHO) +
             sub(101, {0, 0, IAC, IAC, IAC, IAC}) + b({IAC, NOP}) + cmd(WILL, BINARY) + "\r\n" +
             cmd(DO, COMPORT) + b({IAC, SB, TTYPE, 1, IAC, SE}) + sub(102, {8}) +
             b({IAC, IAC, '!'}),
         b({'A', IAC, 'T', '\r', '\n', IAC, '!'}), cmd(DONT, ECHO) + kSettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The uncut run is checked against the written expectations first and then serves as the
        // measure for the cut ones, so a fault in the table shows up once and not at every cut.
        const Exchange whole = run({c.stream});
        EXPECT_EQ(whole.data, c.data);
        EXPECT_EQ(whole.replies, c.replies);
        expectSplitsAgree(c.stream, whole);
    }
}

// What real servers sent a client whose opening and settings were ours,
// captured byte for byte on 127.0.0.1 in front of a pseudo-terminal: each
// gives a line ready as asked, however its stream is cut.
TEST(Rfc2217, TheServersPeopleRunGiveTheLineAsAsked) {
    const struct {
        const char* name;
        std::string stream;
        std::string replies;
        // The last modem state the server reports. The first server sends 0xDD, 0x0D and then 0,
        // and the latest one counts.
        std::uint8_t modemState;
    } cases[] = {
        // Its baud rate in 8 bytes: the rate, then four zeros.
        {"sredird 2.2.1",
         cmd(WILL, BINARY) + cmd(DO, BINARY) + cmd(WILL, ECHO) + cmd(WILL, SGA) + cmd(DO, SGA) +
             cmd(DO, COMPORT) + sub(101, {0, 1, 0xC2, 0, 0, 0, 0, 0}) + sub(102, {8}) +
             sub(103, {1}) + sub(104, {1}) + sub(105, {3}) + sub(107, {0xDD}) + sub(107, {0x0D}) +
             sub(107, {0}),
         cmd(DONT, ECHO) + cmd(DONT, SGA) + cmd(WONT, SGA) + kSettings, 0},
        // It offers the COM port option as a server should ask for it, too.
        {"pyserial 3.5 rfc2217_server.py",
         cmd(WILL, ECHO) + cmd(WILL, SGA) + cmd(DO, BINARY) + cmd(WILL, COMPORT) +
             cmd(WILL, BINARY) + cmd(DO, COMPORT) + sub(107, {0}) + kConfirmed,
         cmd(DONT, ECHO) + cmd(DONT, SGA) + cmd(DONT, COMPORT) + kSettings, 0},
        {"ser2net 4.3.11",
         cmd(WILL, SGA) + cmd(DO, SGA) + cmd(WILL, ECHO) + cmd(DONT, ECHO) + cmd(DO, BINARY) +
             cmd(WILL, BINARY) + cmd(DO, COMPORT) + sub(107, {0}) + kConfirmed,
         cmd(DONT, SGA) + cmd(WONT, SGA) + cmd(DONT, ECHO) + kSettings, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange whole = run({c.stream});
        // These servers send only negotiation and confirmations here, so a single byte of data
        // would mean that part of a command had leaked through.
        EXPECT_EQ(whole.data, "");
        EXPECT_EQ(whole.replies, c.replies);
        EXPECT_EQ(whole.why, "");
        ComLineReport want = kAsAsked;
        // Zero is a reported state and differs from an unset one, so it must be stored even where
        // the value is 0.
        want.modemState = c.modemState;
        EXPECT_EQ(whole.report, want);
        expectSplitsAgree(c.stream, whole);
        // run() doesn't keep the client's state, so a second client is fed to read it.
        Rfc2217Client client;
        client.feed(c.stream);
        EXPECT_EQ(client.state(), Rfc2217Client::State::Ready);
    }
}

// A value longer than RFC 2217's is read as far as the RFC defines it; the
// rest of it is dropped, and what follows the subnegotiation is data again.
TEST(Rfc2217, ValuesLongerThanTheRfcsAreReadAsFarAsItDefinesThem) {
    // The "a" and "b" show that the surplus bytes are swallowed with the subnegotiation and that
    // data resumes right after it. No option has been agreed here; the client records a
    // confirmation all the same.
    const auto report = [](const std::string& stream) {
        Rfc2217Client client;
        EXPECT_EQ(client.feed("a" + stream + "b"), "ab");
        return client.confirmed();
    };
    EXPECT_EQ(report(sub(101, {0, 1, 0xC2, 0, 0})).baud, 115200u);
    // Doubled bytes are joined before the value is measured. The wire value becomes 0, 0, 0xFF,
    // 0xFF, 0xFF, 7, of which the first four bytes give 65535 and the last two are dropped.
    // Counting wire bytes would stop at 0, 0, IAC, IAC.
    EXPECT_EQ(report(sub(101, {0, 0, IAC, IAC, IAC, IAC, IAC, IAC, 7})).baud, 65535u);
    EXPECT_EQ(report(sub(102, {7, 8})).dataSize, 7);
    EXPECT_EQ(report(sub(103, {3, 0, 0, 0})).parity, 3);
    EXPECT_EQ(report(sub(104, {2, 1})).stopSize, 2);
    EXPECT_EQ(report(sub(105, {3, 3})).control, 3);
    EXPECT_EQ(report(sub(106, {0x60, 0})).lineState, 0x60);
    EXPECT_EQ(report(sub(107, {0x30, 0x10})).modemState, 0x30);
    EXPECT_TRUE(report(sub(108, {0})).suspended);
    // 108 suspends and 109 resumes by their codes alone, so neither an absent value nor extra
    // bytes matter.
    EXPECT_FALSE(report(sub(108, {}) + sub(109, {1, 2})).suspended);
    EXPECT_EQ(report(sub(112, {1, 9})).purges, 1);
    // Only the first byte is looked at: the 1 after the 9 doesn't turn this into a valid purge.
    EXPECT_EQ(report(sub(112, {9, 1})).purges, 0) << "no purge 9";
    // The baud rate as sredird confirms it readies the line.
    Rfc2217Client client;
    // The 8-byte rate takes the place of the usual one, and substr(10) supplies the other four
    // confirmations. Reaching Ready shows that the four trailing zeros neither spoil the rate nor
    // get taken for an answer too short to read.
    client.feed(kAgreed + sub(101, {0, 1, 0xC2, 0, 0, 0, 0, 0}) + kConfirmed.substr(10));
    EXPECT_EQ(client.state(), Rfc2217Client::State::Ready) << client.why();
}

TEST(Rfc2217, TheLineIsReadyOnlyWhenEverythingIsAgreedAndConfirmed) {
    using S = Rfc2217Client::State;
    // One refusal or differing value is enough for Refused, even with other answers still due:
    // after the agreement, parity 3 alone decides it. Ready isn't final either, since a later flow
    // control of 1 replaces the confirmed 3 and makes the line Refused. A short answer leaves the
    // line Waiting until a good one replaces it. In quoted data, a tab or a 0xFF shows as "?".
    const struct {
        const char* name;
        ComLine line;
        std::string stream;
        S state;
        std::string why;
    } cases[] = {
        {"nothing heard", {}, "", S::Waiting, "the server sent nothing"},
        {"data only: its first line quoted",
         {},
         "\r\nsredird: RFC 2217 compliant\tserial port redirector\nVersion 2.2.1\n",
         S::Waiting,
         "the server sent no telnet, only data: \"sredird: RFC 2217 compliant?serial port "
         "redirector\""},
        {"a doubled 0xFF is data, not telnet",
         {},
         b({'O', 'K', IAC, IAC}),
         S::Waiting,
         "the server sent no telnet, only data: \"OK?\""},
        {"a command only",
         {},
         cmd(WILL, ECHO),
         S::Waiting,
         "no answer from the server to binary data, the COM port option"},
        {"answers too short to read",
         {},
         kAgreed + sub(101, {0, 1, 0xC2}) + sub(102, {8}) + sub(103, {}) + sub(105, {3}),
         S::Waiting,
         "the server answered the baud rate with 3 bytes (00 01 C2), too short to read; the "
         "server answered the parity with no value, too short to read; no answer from the "
         "server to the stop size"},
        {"a short answer mended by a good one",
         {},
         kAgreed + sub(101, {0xC2}) + kConfirmed,
         S::Ready,
         ""},
        {"binary one way only",
         {},
         cmd(DO, BINARY) + cmd(DO, COMPORT),
         S::Waiting,
         "no answer from the server to binary data, the baud rate, the data size, the parity, "
         "the stop size, the flow control"},
        {"agreed, nothing confirmed",
         {},
         kAgreed,
         S::Waiting,
         "no answer from the server to the baud rate, the data size, the parity, the stop size, "
         "the flow control"},
        {"the stop size unconfirmed",
         {},
         kAgreed + sub(101, {0, 1, 0xC2, 0}) + sub(102, {8}) + sub(103, {1}) + sub(105, {3}),
         S::Waiting,
         "no answer from the server to the stop size"},
        {"everything confirmed", {}, kAgreed + kConfirmed, S::Ready, ""},
        {"confirmed in another order",
         {},
         sub(105, {3}) + cmd(WILL, BINARY) + sub(104, {1}) + cmd(DO, BINARY) + sub(103, {1}) +
             sub(102, {8}) + cmd(DO, COMPORT) + sub(101, {0, 1, 0xC2, 0}),
         S::Ready,
         ""},
        {"a baud rate with 0xFF confirmed",
         {65535, 8, 1, 1, 3},
         kAgreed + sub(101, {0, 0, IAC, IAC, IAC, IAC}) + kConfirmed.substr(10),
         S::Ready,
         ""},
        {"another baud rate set",
         {},
         kAgreed + sub(101, {0, 0, 0x25, 0x80}) + kConfirmed.substr(10),
         S::Refused,
         "the server set the baud rate to 9600, not 115200"},
        {"no hardware flow control",
         {},
         kAgreed + kConfirmed + sub(105, {1}),
         S::Refused,
         "the server set the flow control to 1, not 3"},
        {"even parity",
         {},
         kAgreed + sub(103, {3}),
         S::Refused,
         "the server set the parity to 3, not 1"},
        {"the option refused",
         {},
         cmd(DO, BINARY) + cmd(WILL, BINARY) + cmd(DONT, COMPORT),
         S::Refused,
         "the server refused the COM port option (RFC 2217)"},
        {"binary refused to us",
         {},
         kAgreed + kConfirmed + cmd(WONT, BINARY),
         S::Refused,
         "the server refused to send binary data"},
        {"binary refused from us",
         {},
         cmd(DONT, BINARY),
         S::Refused,
         "the server refused to take binary data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rfc2217Client client(c.line);
        client.feed(c.stream);
        EXPECT_EQ(client.state(), c.state);
        // The reason is empty exactly in the Ready cases; in the others it names what is still due
        // or what was refused, in the order binary, option, baud rate, data size, parity, stop
        // size, flow control.
        EXPECT_EQ(client.why(), c.why);
    }
}

TEST(Rfc2217, ConfirmationsAndNotificationsAreRecorded) {
    Rfc2217Client client;
    client.feed(kAgreed + kConfirmed);
    // One client goes through all the steps and its report builds up, so each row states the whole
    // expected condition after it and the rows can't be reordered. The five confirmed settings
    // must stay as they were throughout.
    ComLineReport want = kAsAsked;
    EXPECT_EQ(client.confirmed(), want);
    const struct {
        std::string stream;
        // Unset until the server first reports the state, which the first row shows: a modem state
        // has arrived and the line state is still empty.
        std::optional<std::uint8_t> lineState, modemState;
        bool suspended;
        // A running count of the purges reported, not the last purge code: 1 and then 3 make 2,
        // and the 7 and the empty value after them add nothing.
        int purges;
    } steps[] = {
        {sub(107, {0x30}), std::nullopt, 0x30, false, 0},
        {sub(106, {0x60}) + sub(107, {0x20}), 0x60, 0x20, false, 0},
        {sub(108, {}), 0x60, 0x20, true, 0},
        {sub(112, {1}), 0x60, 0x20, true, 1},
        {sub(109, {}) + sub(112, {3}), 0x60, 0x20, false, 2},
        // Values too short or out of range: nothing changes.
        {sub(106, {}) + sub(107, {}) + sub(112, {7}) + sub(112, {}), 0x60, 0x20, false, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.stream));
        EXPECT_EQ(client.feed(s.stream), "");
        want.lineState = s.lineState;
        want.modemState = s.modemState;
        want.suspended = s.suspended;
        want.purges = s.purges;
        EXPECT_EQ(client.confirmed(), want);
    }
    // Replies have been left to gather since the start. Finding the settings alone shows that no
    // confirmation or notification was answered.
    EXPECT_EQ(client.takeReplies(), kSettings);
}

TEST(Rfc2217, BadAndOversizeSubnegotiationsAreDroppedKeepingTheDataAround) {
    // With the option, the code and the 7 before it, this padding takes the subnegotiation past
    // the limit. Its data size of 7 must not be recorded from the part that did fit; the good
    // answer after it gives 8.
    const std::string pad(Rfc2217Client::kMaxSubnegotiation, 'p');
    // The length must be even. With an odd one, the last 0xFF would pair with the IAC of the
    // closing IAC SE, and the subnegotiation would run on into the data behind it.
    const std::string flood(100000, static_cast<char>(IAC));  // doubled: 50000 0xFF bytes
    const struct {
        const char* name;
        std::string stream;
        std::string data;
        std::string replies;
        // Empty when no good answer came. The 7 in the unfinished subnegotiations would show up
        // here if a value were recorded before its IAC SE arrived.
        std::optional<std::uint8_t> dataSize;  // from the stream's last good answer
    } cases[] = {
        {"a baud rate short of a byte", "a" + sub(101, {0, 1, 0xC2}) + "b", "ab", "", {}},
        {"a data size without its value", "a" + sub(102, {}) + "b", "ab", "", {}},
        {"an empty subnegotiation", b({'a', IAC, SB, IAC, SE, 'b'}), "ab", "", {}},
        {"another option's subnegotiation",
         b({IAC, SB, TTYPE, 0, 'v', 't', IAC, SE, 'b'}),
         "b",
         "",
         {}},
        {"no IAC SE before a command",
         b({'a', IAC, SB, COMPORT, 102, 7}) + cmd(WILL, ECHO) + "b",
         "ab",
         cmd(DONT, ECHO),
         {}},
        {"no IAC SE before an IAC with no command",
         b({'a', IAC, SB, COMPORT, 102, 7, IAC, 'x', 'y'}),
         "axy",
         "",
         {}},
        {"a subnegotiation inside another",
         b({IAC, SB, COMPORT, 102, 7, IAC, SB, COMPORT, 102, 8, IAC, SE, 'b'}), "b", "", 8},
        {"too long, then a good answer",
         "a" + b({IAC, SB, COMPORT, 102, 7}) + pad + b({IAC, SE}) + "b" + sub(102, {8}), "ab", "",
         8},
        {"a flood of 0xFF",
         "a" + b({IAC, SB, COMPORT, 100}) + flood + b({IAC, SE}) + "b" + sub(102, {8}), "ab", "",
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rfc2217Client client;
        EXPECT_EQ(client.feed(c.stream), c.data);
        EXPECT_EQ(client.takeReplies(), c.replies);
        EXPECT_EQ(client.confirmed().dataSize, c.dataSize);
        EXPECT_EQ(client.confirmed().baud, std::nullopt);
        // Trying each pair of cuts on the 100000-byte flood would take about five billion runs.
        if (c.stream.size() < 200)
            expectSplitsAgree(c.stream, run({c.stream}));
    }
}

// Streams built from well-formed pieces, whose data is known, cut at random.
TEST(Rfc2217, RandomStreamsKeepTheirDataAndAnswerOnlyWhatWasAsked) {
    // The seed is fixed and the standard defines this generator's output, so each run draws the
    // same numbers. pick() uses the remainder because the library's distributions may differ
    // between implementations. It returns 0 to n - 1, and n must not be 0.
    std::mt19937 random(2217);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    for (int round = 0; round < 300; ++round) {
        std::string stream, data;
        int requests = 0;
        // The count is drawn once, from 0 to 39, so some rounds may test an empty stream.
        for (int piece = pick(40); piece > 0; --piece) {
            switch (pick(5)) {
                case 0:
                case 1: {
                    const char c = static_cast<char>(pick(256));
                    data += c;
                    stream += c;
                    // The wire gets the byte twice and the expected data once. A lone 0xFF would
                    // start a command and take the next piece with it.
                    if (c == static_cast<char>(IAC))
                        stream += c;
                    break;
                }
                case 2:
                    // WILL + pick(4) covers the four verbs from 251 to 254. The option is any byte
                    // in about a third of the draws and otherwise 0 or 44, BINARY or COMPORT, so
                    // that agreeing, refusing and agreeing again occur often.
                    stream += cmd(WILL + pick(4), pick(3) == 0 ? pick(256) : pick(2) * COMPORT);
                    // Refusals are counted too, though many get no answer, so this is an upper
                    // bound on the replies and not their expected number.
                    ++requests;
                    break;
                case 3: {
                    std::string value;
                    for (int n = pick(8); n > 0; --n)
                        value += static_cast<char>(pick(256));
                    // pick(IAC) ends at 254, because 255 as the option byte would need doubling,
                    // which is done only for the value below. Codes run from 100 to 113 and values
                    // from 0 to 7 bytes, so unknown codes, short values and long ones all occur.
                    stream += b({IAC, SB, pick(2) ? COMPORT : pick(IAC), 100 + pick(14)});
                    for (const char c : value)
                        stream +=
                            c == static_cast<char>(IAC) ? std::string(2, c) : std::string(1, c);
                    stream += b({IAC, SE});
                    break;
                }
                default:
                    // Draws from 240 to 249 and so stops just before SB, 250, which would open a
                    // subnegotiation and swallow the data pieces after it.
                    stream += b({IAC, SE + pick(10)});
                    break;
            }
        }
        SCOPED_TRACE(testing::PrintToString(stream));
        const Exchange whole = run({stream});
        EXPECT_EQ(whole.data, data);
        std::vector<std::string_view> pieces;
        for (std::size_t at = 0; at < stream.size();) {
            // Pieces of 1 to 6 bytes. substr() shortens the last one if it would pass the end, and
            // the loop then stops even though the position may be beyond the size.
            const std::size_t n = 1 + pick(6);
            pieces.push_back(std::string_view(stream).substr(at, n));
            at += n;
        }
        EXPECT_EQ(run(pieces), whole);
        // Apart from the settings, an answer is three bytes and answers a request;
        // only BINARY and the COM port option are ever agreed to.
        std::string answers = whole.replies;
        // The settings go first because their 38 bytes aren't a multiple of three and would shift
        // everything after them. The loop takes out more than one copy, as the option can be
        // turned off and agreed again within a stream.
        for (auto at = answers.find(kSettings); at != std::string::npos;
             at = answers.find(kSettings))
            answers.erase(at, kSettings.size());
        // Ends the test on failure, since the loop below reads three bytes at a time and would run
        // past the end of an incomplete answer.
        ASSERT_EQ(answers.size() % 3, 0u);
        EXPECT_LE(static_cast<int>(answers.size() / 3), requests);
        for (std::size_t i = 0; i < answers.size(); i += 3) {
            // Through unsigned char, because where char is signed WILL would come out as -5 and
            // match no verb.
            const int verb = static_cast<unsigned char>(answers[i + 1]);
            const int option = static_cast<unsigned char>(answers[i + 2]);
            EXPECT_EQ(static_cast<unsigned char>(answers[i]), IAC);
            if (verb == WILL || verb == DO) {
                // DO COMPORT is never a right answer: the client offers that option itself and
                // refuses a server's WILL for it. BINARY may be agreed in both directions.
                EXPECT_TRUE(option == BINARY || (option == COMPORT && verb == WILL)) << option;
            }
        }
    }
}

}  // namespace
}  // namespace isdnta
