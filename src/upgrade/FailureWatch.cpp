#include "upgrade/FailureWatch.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace isdnta {

namespace {

constexpr std::array<std::string_view, 4> kFailures = {"ERROR", "NO DIAL TONE", "BUSY",
                                                       "BAD RECORD"};
constexpr std::string_view kQuestion = "<Y/N>";
// A line that never ends keeps this much of its tail: more than any word.
constexpr std::size_t kLongest = 512;
constexpr std::size_t kKeep = 64;
constexpr std::size_t kWords = 80;

bool containsCaseless(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           }) != text.end();
}

}  // namespace

bool FailureWatch::failing(std::string_view line) const {
    for (const std::string_view word : kFailures)
        if (containsCaseless(line, word))
            return true;
    return questionsFail_ && containsCaseless(line, kQuestion);
}

void FailureWatch::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (complete_)
            return;
        if (c == '\r' || c == '\n') {
            if (failed_)
                complete_ = !line_.empty();
            else
                line_.clear();
            continue;
        }
        if (failed_) {
            if (line_.size() < kWords)
                line_ += c;
            continue;
        }
        line_ += c;
        if (line_.size() > kLongest)
            line_.erase(0, line_.size() - kKeep);
        failed_ = failing(line_);
        // The word is at the end: keep it among the words shown.
        if (failed_ && line_.size() > kWords)
            line_.erase(0, line_.size() - kWords / 2);
    }
}

std::string FailureWatch::words() const {
    std::string out = line_.substr(0, kWords);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

}  // namespace isdnta
