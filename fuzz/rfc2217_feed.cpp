// The telnet client's parser on fuzzed server streams (after a first byte
// that sets the pieces' sizes), fed whole and in pieces: the same data,
// answers, record and reason either way; a reason unless ready; never more
// data than bytes; a stream without an IAC is all data and asks nothing; an
// answer is the line's settings or three bytes, agrees to nothing but
// BINARY and our COM port option, and needs an IAC of the server's.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "transport/Rfc2217.h"

using namespace isdnta;
using fuzz::require;

namespace {

constexpr unsigned char kIac = 255, kWill = 251, kDo = 253;

struct Heard {
    std::string data, replies;
    ComLineReport report;
    Rfc2217Client::State state;
    std::string why;
};

// Step 0: the stream whole; otherwise pieces of 1 and `step` bytes in turn.
Heard hear(std::string_view stream, std::size_t step) {
    Rfc2217Client client;
    Heard h;
    bool small = true;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = step == 0 ? stream.size() : small ? 1 : step;
        small = !small;
        h.data += client.feed(stream.substr(at, n));
        h.replies += client.takeReplies();
        at += n;
    }
    h.report = client.confirmed();
    h.state = client.state();
    h.why = client.why();
    return h;
}

std::string settings() {
    Rfc2217Client client;
    client.feed(std::string{static_cast<char>(kIac), static_cast<char>(kDo), 44});
    return client.takeReplies();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t step = 1 + data[0] % 32;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Heard whole = hear(stream, 0);
    const Heard pieces = hear(stream, step);
    require(pieces.data == whole.data && pieces.replies == whole.replies);
    require(pieces.report == whole.report && pieces.state == whole.state &&
            pieces.why == whole.why);
    require(whole.data.size() <= stream.size());
    require((whole.state == Rfc2217Client::State::Ready) == whole.why.empty());
    const auto iacs = static_cast<std::size_t>(std::count(stream.begin(), stream.end(), '\xff'));
    if (iacs == 0)
        require(whole.data == stream && whole.replies.empty());

    static const std::string kSettings = settings();
    std::string answers = whole.replies;
    for (auto at = answers.find(kSettings); at != std::string::npos; at = answers.find(kSettings))
        answers.erase(at, kSettings.size());
    require(answers.size() % 3 == 0 && answers.size() / 3 <= iacs);
    for (std::size_t i = 0; i < answers.size(); i += 3) {
        const auto verb = static_cast<unsigned char>(answers[i + 1]);
        const auto option = static_cast<unsigned char>(answers[i + 2]);
        require(static_cast<unsigned char>(answers[i]) == kIac);
        if (verb == kWill || verb == kDo)
            require(option == 0 || (option == 44 && verb == kWill));
    }
    return 0;
}
