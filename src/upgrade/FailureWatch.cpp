#include "upgrade/FailureWatch.h"

#include <algorithm>
#include <array>

namespace isdnta {

namespace {

struct Word {
    std::string_view text;  // upper case
    bool whole;             // must end where a word ends
};
constexpr std::array<Word, 4> kFailures = {
    {{"ERROR", true}, {"NO DIAL TONE", true}, {"BUSY", true}, {"BAD RECORD", false}}};
constexpr std::string_view kQuestion = "<Y/N>";
// A line that never ends keeps this much of its tail: more than any word.
constexpr std::size_t kLongest = 512;
constexpr std::size_t kKeep = 64;
constexpr std::size_t kWords = 80;

// ASCII only: a byte of a multibyte character is no letter of a word.
constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool letter(char c) {
    c = upper(c);
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `word` ends `line` as its last bytes, with nothing of a word
// before it. Only the line's end is looked at, so a byte costs the same
// however long the line kept so far; from the last byte back, since nearly
// every byte differs there.
bool endsWith(std::string_view line, std::string_view word) {
    if (line.size() < word.size())
        return false;
    const std::size_t at = line.size() - word.size();
    for (std::size_t i = word.size(); i-- > 0;)
        if (upper(line[at + i]) != word[i])
            return false;
    return at == 0 || !letter(line[at - 1]);
}

// Whether `word` stands in the line just now: one that needs no end ends
// the line; a whole one ends it as it ends (`ended`) or just before its last
// byte, which is no letter. Every earlier place was judged as its bytes came.
bool standsAtEnd(std::string_view line, const Word& word, bool ended) {
    if (!word.whole)
        return !ended && endsWith(line, word.text);
    if (ended)
        return endsWith(line, word.text);
    return !line.empty() && !letter(line.back()) &&
           endsWith(line.substr(0, line.size() - 1), word.text);
}

// The last bytes of the words, those that must end a word and the others:
// nearly every byte is none of them, and is passed over at once.
struct LastBytes {
    std::array<bool, 256> whole{};
    std::array<bool, 256> loose{};
};
constexpr LastBytes kLast = [] {
    LastBytes t;
    for (const Word& w : kFailures)
        (w.whole ? t.whole : t.loose)[static_cast<unsigned char>(w.text.back())] = true;
    t.loose[static_cast<unsigned char>(kQuestion.back())] = true;
    return t;
}();

bool mayEndAWord(std::string_view line) {
    const char c = upper(line.back());
    if (kLast.loose[static_cast<unsigned char>(c)])
        return true;
    return line.size() > 1 && !letter(c) &&
           kLast.whole[static_cast<unsigned char>(upper(line[line.size() - 2]))];
}

}  // namespace

bool FailureWatch::failing(std::string_view line, bool ended) {
    if (!ended && !mayEndAWord(line))
        return false;
    for (const Word& word : kFailures)
        if (standsAtEnd(line, word, ended))
            return true;
    if (lineAsked_ || !standsAtEnd(line, {kQuestion, false}, ended))
        return false;
    if (questions_ >= questionsAllowed_) {
        // The question before was about a record, not the last one's answer.
        if (!asked_.empty()) {
            line_ = asked_;
            complete_ = true;
        }
        return true;
    }
    ++questions_;
    lineAsked_ = true;
    return false;
}

void FailureWatch::feed(std::string_view bytes) {
    const std::size_t skipped = std::min(skip_, bytes.size());
    skip_ -= skipped;
    bytes.remove_prefix(skipped);
    for (const char c : bytes) {
        if (complete_)
            return;
        if (c == '\r' || c == '\n') {
            if (failed_) {
                complete_ = !line_.empty();
                continue;
            }
            failed_ = failing(line_, true);
            complete_ = complete_ || failed_;
            // A word that ends a long line is kept among the words shown.
            if (failed_ && line_.size() > kWords)
                line_.erase(0, line_.size() - kWords / 2);
            if (!failed_) {
                if (lineAsked_)
                    asked_ = line_;
                line_.clear();
                lineAsked_ = false;
            }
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
        failed_ = failing(line_, false);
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
