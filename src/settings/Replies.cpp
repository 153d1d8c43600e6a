/*
 * Parses single reply lines and checks digit strings; each function works from its arguments
 * alone, and wholeNumber() and fitsNumbers() build on isDigits().
 */
#include "settings/Replies.h"

namespace isdnta {

std::optional<std::string> valueAfterEquals(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(eq + 1));
}

std::string switchTypeText(std::string_view line) {
    const auto eq = line.find('=');
    std::string_view rest = eq == std::string_view::npos ? line : line.substr(eq + 1);
    if (!rest.empty() && rest[0] == ' ')
        rest.remove_prefix(1);
    auto endsNumber = [&](std::size_t i) {
        return i < rest.size() && (rest[i] == ' ' || rest[i] == ':');
    };
    // "P= 6:Euro ISDN" leaves "6:Euro ISDN", whose colon at index 1 gives "6"; "P=12:X" has its
    // colon at index 2 and gives "12".
    if (endsNumber(1))
        return std::string(rest.substr(0, 1));
    if (endsNumber(2))
        return std::string(rest.substr(0, 2));
    return std::string(rest);
}

MsnSubAddress msnAndSubAddress(std::string_view line) {
    MsnSubAddress out;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return out;
    const std::string_view value = line.substr(eq + 1);
    // Without a comma, find() gives npos and substr() takes the whole value: "ZI0=123" gives the
    // MSN 123 and an empty sub-address.
    out.msn = std::string(value.substr(0, value.find(',')));
    if (const auto eq2 = value.find('='); eq2 != std::string_view::npos)
        out.subAddress = std::string(value.substr(eq2 + 1));
    return out;
}

bool isDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<int> wholeNumber(std::string_view text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int. Empty text needs its own test
    // because isDigits() accepts it.
    if (text.empty() || text.size() > 9 || !isDigits(text))
        return std::nullopt;
    int n = 0;
    for (const char c : text)
        n = n * 10 + (c - '0');
    return n;
}

bool fitsNumbers(std::string_view a, std::string_view b, std::size_t room) {
    return isDigits(a) && isDigits(b) && a.size() + b.size() <= room;
}

}  // namespace isdnta
