// FileText: what a file holds, for comparing with what a test expects.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace isdnta::test {

// Everything written to an open file so far.
inline std::string fileText(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;)
        out += static_cast<char>(c);
    return out;
}

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace isdnta::test
