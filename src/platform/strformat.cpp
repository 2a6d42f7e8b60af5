/*
 * Formats into a 256-byte stack buffer first. Only when vsnprintf reports a longer result does it
 * format again into a string of exactly that size. A format error gives an empty string.
 */
#include "platform/strformat.h"

#include <cstdarg>
#include <cstdio>

namespace marovan {

std::string Format(const char* fmt, ...) {
    char small[256];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    // The first pass used up the va_list, so it must be started again.
    va_start(args, fmt);
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

}  // namespace marovan
