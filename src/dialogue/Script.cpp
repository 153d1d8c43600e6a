/*
 * Splits one script line at its semicolons in a single pass and copies out two of its fields.
 */
#include "dialogue/Script.h"

namespace isdnta {

void GetCommand(std::string_view line, std::string& command, std::string& awaited) {
    line = line.substr(0, 80);
    int field = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ';')
            continue;
        // "AT;1;OK" sets command to "AT" but leaves awaited alone.
        const std::string_view text = line.substr(start, i - start);
        if (field == 0)
            command = text;
        else if (field == 2)
            awaited = text;
        ++field;
        start = i + 1;
    }
}

}  // namespace isdnta
