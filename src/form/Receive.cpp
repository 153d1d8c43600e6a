// The receive handlers and the small operations on the received text.
#include <algorithm>
#include <cstring>

#include "dialogue/Matcher.h"
#include "dialogue/ReplyLine.h"
#include "form/Form.h"
#include "form/Pacing.h"
#include "upgrade/Schedule.h"

namespace isdnta {

namespace {
constexpr std::size_t kLogLimit = 1000;
constexpr std::size_t kTextLimit = 80;
}  // namespace

void TForm1::Comm1ReceiveData(const std::uint8_t* buf, std::uint16_t count) {
    // The log's lines are the adapter's own: a delivery that does not end its
    // line is continued by the next one, unless someone else (a clear, a key
    // typed into the terminal) has written to the log since.
    const std::string& log = Memo1.Text();
    const bool continues = log.size() == logEnd_;
    if (log.size() > kLogLimit) {
        // A line still on its way is kept whole, unless it is itself too long.
        const auto brk = log.rfind("\r\n");
        const std::size_t tail = brk == std::string::npos ? 0 : brk + 2;
        const bool keep = continues && log.size() - tail <= kLogLimit;
        Memo1.setText(keep ? log.substr(tail) : std::string());
    }
    // The log shows the delivery up to its first zero byte.
    const auto* text = reinterpret_cast<const char*>(buf);
    std::string add(text, strnlen(text, count));
    const std::string& now = Memo1.Text();
    if (!continues && !now.empty() && !now.ends_with("\r\n"))
        add.insert(0, "\r\n");
    Memo1.appendText(add);
    logEnd_ = Memo1.textLength();
    state.RxPos = 0;
    keepStepReply(buf, count);
    keepTail(stepHeard_, buf, count);
    if (settingsWalkRunning())
        keepWalkHeard(buf, count);
    for (std::uint16_t i = 0; i < count; ++i)
        storeAndMatch(buf[i]);
}

void TForm1::Comm1ReceiveClear(const std::uint8_t* buf, std::uint16_t count) {
    keepStepReply(buf, count);
    if (answerWatch_ && !answerWatch_->failed()) {
        answerWatch_->feed({reinterpret_cast<const char*>(buf), count});
        // A failure in the answer to the last record ends its step as a
        // result word found at a look does.
        if (answerWatch_->failed() && Timer2.Enabled())
            Timer2.setInterval(kEarlyEnd);
    }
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
            Timer1.setInterval(kMetCut);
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

bool TForm1::heardInStep(std::string_view text) const {
    // The receive buffer holds only the last delivery: a reply cut in pieces
    // would end no step early.
    return stepHeard_.find(text) != std::string::npos;
}

void TForm1::SearchVer(int start, std::string_view name) {
    if (state.RxText.empty())
        return;
    const std::string line = findReplyLine(Memo1.lines(), start, name);
    std::copy(line.begin(), line.end(), state.RxText.begin());
    state.RxText[line.size()] = '\0';
}

std::string TForm1::lastReplyLine() const {
    // The last line with something in it that is not our command's echo,
    // made safe to show: control bytes become "?".
    const std::string& text = stepReply_;
    const std::string echo = stepName();
    std::size_t end = text.size();
    while (end > 0) {
        while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n'))
            --end;
        std::size_t begin = end;
        while (begin > 0 && text[begin - 1] != '\r' && text[begin - 1] != '\n')
            --begin;
        std::string line = text.substr(begin, end - begin);
        end = begin;
        if (line.find_first_not_of(' ') == std::string::npos || line == echo)
            continue;
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        return line.substr(0, FormState::kCmdLimit);
    }
    return {};
}

void TForm1::keepStepReply(const std::uint8_t* buf, std::uint16_t count) {
    // Only the tail can hold the last line.
    keepTail(stepReply_, buf, count);
}

void TForm1::keepTail(std::string& kept, const std::uint8_t* buf, std::uint16_t count) {
    // Bounded against a flood; the words looked for are short.
    constexpr std::size_t kKeep = 512;
    kept.append(reinterpret_cast<const char*>(buf), count);
    if (kept.size() > 2 * kKeep)
        kept.erase(0, kept.size() - kKeep);
}

}  // namespace isdnta
