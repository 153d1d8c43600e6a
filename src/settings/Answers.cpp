/*
 * Sorts received text into one Answer per command. answersByEcho() cuts the text into lines, finds
 * the echoes in command order, then gathers the lines between one echo and the next and decides
 * which of them, if any, is the reply. replyName() supplies the names that tell a command's own
 * line from another's. The lines are views into the received text, which must outlive the call; a
 * chosen line is copied into its Answer.
 */
#include "settings/Answers.h"

#include <algorithm>
#include <set>

namespace isdnta {

namespace {

bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// The line without the control bytes a noisy line may carry at either end.
std::string_view withoutControlEnds(std::string_view s) {
    while (!s.empty() && isControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isControl(s.back()))
        s.remove_suffix(1);
    return s;
}

// Control bytes go first, then blanks, once each: a control byte that sits inside an outer blank
// stays.
std::string_view trimmedBlanks(std::string_view s) {
    s = withoutControlEnds(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    // Runs one step past the end so that a last line without a line end is kept too. "A\r\nB"
    // gives A and B; the empty piece between CR and LF fails the i > begin test.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n')
            continue;
        if (i > begin)
            out.push_back(text.substr(begin, i - begin));
        begin = i + 1;
    }
    return out;
}

// The setting a reply line names: the text before its "=", or nothing.
std::string_view namedSetting(std::string_view line) {
    const auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : trimmedBlanks(line.substr(0, eq));
}

}  // namespace

std::string replyName(std::string_view command) {
    if (!command.starts_with("AT") || !command.ends_with('?'))
        return {};
    // The tests above ensure at least three characters, so size() - 3 cannot wrap; "AT?" gives an
    // empty name.
    std::string name(command.substr(2, command.size() - 3));
    if (name.starts_with('&'))
        name.erase(0, 1);
    return name;
}

std::vector<Answer> answersByEcho(std::string_view received,
                                  const std::vector<std::string>& commands) {
    const std::vector<std::string_view> lines = linesOf(received);
    // Each command's echo, searched in order after the previous one found.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> echo(commands.size(), kNone);
    std::size_t from = 0;
    for (std::size_t k = 0; k < commands.size(); ++k)
        for (std::size_t j = from; j < lines.size(); ++j)
            if (withoutControlEnds(lines[j]) == commands[k]) {
                echo[k] = j;
                // Moves on only after a match: a command without an echo leaves the same lines
                // open to the next one, and a command given twice needs two echoes.
                from = j + 1;
                break;
            }

    // std::less<> lets contains() take a string_view without building a string.
    std::set<std::string, std::less<>> names;
    for (const std::string& c : commands)
        if (auto n = replyName(c); !n.empty())
            names.insert(std::move(n));

    std::vector<Answer> out(commands.size());
    bool inStep = true;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        Answer& a = out[k];
        if (echo[k] == kNone) {
            inStep = false;
            continue;
        }
        a.echoed = true;
        std::size_t end = lines.size();
        // Skips commands whose echo was not found, so their lines fall into this stretch.
        for (std::size_t n = k + 1; n < commands.size(); ++n)
            if (echo[n] != kNone) {
                end = echo[n];
                break;
            }
        const std::string own = replyName(commands[k]);
        std::vector<std::string_view> mine, unnamed;
        int results = 0;
        bool foreign = false;
        for (std::size_t j = echo[k] + 1; j < end; ++j) {
            const std::string_view whole = trimmedBlanks(lines[j]);
            if (whole.empty())
                continue;  // noise or blanks alone: no line at all
            if (whole == "OK" || whole == "ERROR") {
                (whole == "OK" ? a.ok : a.error) = true;
                ++results;
                continue;
            }
            const std::string_view name = namedSetting(lines[j]);
            if (!own.empty() && name == own)
                mine.push_back(withoutControlEnds(lines[j]));
            else if (names.contains(name))
                foreign = true;
            else
                unnamed.push_back(withoutControlEnds(lines[j]));
        }
        // With ATP? and ATSPID0? in the walk, a stretch of "SPID0=12", "P=6" and "OK" after ATP?
        // still yields "P=6", but the foreign line makes it unclean, and later stretches then
        // accept named replies alone.
        const bool clean = results == 1 && !foreign && mine.size() + unnamed.size() <= 1;
        // Two different replies to one query leave line unset, since nothing tells which one
        // holds.
        if (!mine.empty()) {
            // The same reply said twice is still one reply.
            if (std::all_of(mine.begin(), mine.end(), [&](auto l) { return l == mine[0]; }))
                a.line = std::string(mine[0]);
        } else if (inStep && clean && a.ok && unnamed.size() == 1) {
            a.line = std::string(unnamed[0]);
        }
        // Lowered after use, and never raised again within the call.
        inStep = inStep && clean;
    }
    return out;
}

}  // namespace isdnta
