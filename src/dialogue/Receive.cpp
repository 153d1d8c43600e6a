// The receive handlers and the small operations on the received text.
#include <algorithm>
#include <cstring>

#include "core/Form.h"
#include "dialogue/Matcher.h"
#include "dialogue/ReplyLine.h"

namespace isdnta {

namespace {
constexpr std::size_t kLogLimit = 1000;
constexpr std::size_t kTextLimit = 80;
}  // namespace

void TForm1::Comm1ReceiveData(const std::uint8_t* buf, std::uint16_t count) {
    if (Memo1.textLength() > kLogLimit)
        Memo1.clear();
    // The log shows the delivery up to its first zero byte.
    const auto* text = reinterpret_cast<const char*>(buf);
    Memo1.appendLine(std::string(text, strnlen(text, count)));
    state.RxPos = 0;
    for (std::uint16_t i = 0; i < count; ++i)
        storeAndMatch(buf[i]);
}

void TForm1::Comm1ReceiveClear(const std::uint8_t* buf, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i)
        storeAndMatch(buf[i]);
}

void TForm1::storeAndMatch(std::uint8_t b) {
    if (state.RxText.empty())
        return;  // after FormDestroy
    state.RxText[static_cast<std::size_t>(state.RxPos)] = static_cast<char>(b);
    // The match runs over the byte stream, not over where the bytes are stored:
    // a text split across deliveries, or after a false start, is still met.
    const std::string_view expect = state.ExpectText;
    if (!expect.empty()) {
        state.ExpectPos =
            matchStep(expect, state.ExpectFail, state.ExpectPos, static_cast<char>(b));
        if (state.ExpectPos == static_cast<int>(expect.size())) {
            state.ExpectMet = 1;
            Timer1.setInterval(2);
        }
    }
    state.RxPos = state.RxPos + 1 > FormState::kRxLimit ? 0 : state.RxPos + 1;
}

void TForm1::WaitString(std::string_view text) {
    state.ExpectText = std::string(text.substr(0, kTextLimit));
    buildMatchTable(state.ExpectText, state.ExpectFail);
    state.ExpectPos = 0;
    state.ExpectMet = 0;
}

void TForm1::ClearBuffer() {
    const std::size_t n = std::min<std::size_t>(11, state.RxText.size());
    std::fill_n(state.RxText.begin(), n, '\0');
}

std::string TForm1::RxView() const {
    const auto end = std::find(state.RxText.begin(), state.RxText.end(), '\0');
    return std::string(state.RxText.begin(), end);
}

bool TForm1::SearchString(std::string_view text) const {
    return RxView().find(text) != std::string::npos;
}

void TForm1::SearchVer(int start, std::string_view name) {
    if (state.RxText.empty())
        return;
    const std::string line = findReplyLine(Memo1.lines(), start, name);
    std::copy(line.begin(), line.end(), state.RxText.begin());
    state.RxText[line.size()] = '\0';
}

}  // namespace isdnta
