// Terminal80: a terminal as wide as most, 80 columns. What a program
// wrote, drawn as the terminal draws it (lines, the cursor moved up, a line
// or the rest erased), and each live line as it was drawn.
//
// How it works: take() is fed the bytes read from a pty's master, in any
// pieces; an escape split between two reads waits for the rest. screen()
// is what stands on the terminal; drawn holds every line begun by erasing
// it (the live lines), whole, in the order drawn.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace isdnta::test {

struct Terminal80 {
    static constexpr std::size_t kColumns = 80;
    std::vector<std::string> lines{""};
    std::size_t row = 0;
    std::vector<std::string> drawn;  // each live line the program drew, whole
    std::string pending, line;
    bool live = false;  // the line in hand was begun by erasing it
    void take(const std::string& bytes) {
        pending += bytes;
        std::size_t i = 0;
        for (; i < pending.size(); ++i) {
            const char c = pending[i];
            if (c == '\x1b') {
                const std::size_t end = pending.find_first_of("FKJ", i);
                if (end == std::string::npos)
                    break;  // the rest of it comes with the next read
                const std::string n = pending.substr(i + 2, end - i - 2);
                if (pending[end] == 'F')
                    row -= std::min(row, n.empty() ? std::size_t{1} : std::stoul(n));
                else if (pending[end] == 'J')
                    lines.resize(row + 1);
                lines[row].clear();
                line.clear();
                live = pending[end] == 'K';
                i = end;
            } else if (c == '\n') {
                if (live)
                    drawn.push_back(line);
                line.clear();
                live = false;
                if (++row >= lines.size())
                    lines.emplace_back();
            } else if (c != '\r') {
                line += c;
                lines[row] += c;
            }
        }
        pending.erase(0, i);
    }
    std::string screen() const {
        std::string out;
        for (const std::string& l : lines)
            if (!l.empty())
                out += l + "\n";
        return out;
    }
};

}  // namespace isdnta::test
