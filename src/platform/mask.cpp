#include "platform/mask.h"

namespace marovan {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

std::string MaskPassword(std::string_view line) {
    std::string out(line);
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    constexpr std::string_view kLogin = "LOGIN";
    if (line.substr(i, kLogin.size()) != kLogin) return out;
    i += kLogin.size();
    // "LOGIN:name OK" and the like are replies, not commands: the word must end at a blank.
    if (i >= line.size() || !IsBlank(line[i])) return out;
    size_t end = line.size();
    while (end > i && IsLineEnd(line[end - 1])) --end;
    while (i < end && IsBlank(line[i])) ++i;
    while (i < end && !IsBlank(line[i])) ++i;  // the user name
    while (i < end && IsBlank(line[i])) ++i;
    if (i == end) return out;
    // Everything after the name is hidden, so a password with a blank in it cannot leak half of
    // itself; only the extended-mode flag " x1" stays readable.
    constexpr std::string_view kExtended = " x1";
    if (end - i > kExtended.size() && line.substr(end - kExtended.size(), kExtended.size()) == kExtended) {
        end -= kExtended.size();
    }
    out.replace(i, end - i, kMaskedPassword);
    return out;
}

}  // namespace marovan
