/*
 * Converts between CP932 and UTF-8 with iconv and measures UTF-8 text in CP932 bytes. CP932 input
 * is first checked by hand against a table of the two-byte codes iconv accepts, so a bad byte is
 * located by line before any conversion. Encoding runs one code point at a time, so each character
 * without a CP932 code becomes a counted "？". CodePointWidth must match what Utf8ToCp932 writes,
 * because padding and truncation rely on it. File reading detects the encoding, decodes, and
 * reports failures with the file name and line. Writing encodes to CP932 unless told otherwise and
 * reports replacements on the output channel.
 */
#include "platform/text.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

constexpr std::string_view kQuestionCp932 = "\x81\x48";  // "？"
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

inline bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsHalfKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// One iconv descriptor per thread and direction: a descriptor carries state and must not be shared.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Converts in; returns false with *stop at the input offset where conversion failed.
    bool run(std::string_view in, std::string& out, size_t* stop = nullptr) {
        // If the buffer were too small, iconv would stop early and run would report failure.
        out.resize(in.size() * 3 + 4);  // CP932 <-> UTF-8 grows at most threefold
        char* ip = const_cast<char*>(in.data());
        size_t il = in.size();
        char* op = out.data();
        size_t ol = out.size();
        bool good = ok();
        if (good) {
            // Resets the descriptor's shift state, so state left by an earlier call cannot affect
            // this one.
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            good = iconv(m_cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
        }
        // After a failure, out keeps the text converted before the failing input, and *stop tells
        // where that input was.
        out.resize(static_cast<size_t>(op - out.data()));
        if (stop) *stop = static_cast<size_t>(ip - in.data());
        // Success needs all input consumed. A descriptor that failed to open gives empty output
        // and stop 0.
        return good && il == 0;
    }

private:
    iconv_t m_cd;
};

// Each thread opens its descriptor on first use and closes it when the thread ends.
Converter& Decoder() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& Encoder() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

// Which two-byte codes the converter knows: asked once, so validity checks need no call into iconv.
class PairTable {
public:
    // Runs every lead byte with every trail byte from 0x40 to 0xFC through its own descriptor. A
    // pair counts only if it converts and yields output. Pairs() holds the table as a
    // function-local static, so this runs once per process.
    PairTable() {
        Converter dec("UTF-8", "CP932");
        std::string out;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<uint8_t>(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                if (dec.run(std::string_view(pair, 2), out) && !out.empty()) set(lead, trail);
            }
        }
    }
    bool has(uint8_t lead, uint8_t trail) const {
        // Lead and trail form a 16-bit index into a 65536-bit set; bit i sits in word i/64 at
        // position i%64.
        const unsigned i = (unsigned(lead) << 8) | trail;
        return (m_bits[i >> 6] >> (i & 63)) & 1;
    }

private:
    void set(int lead, int trail) {
        const unsigned i = (unsigned(lead) << 8) | unsigned(trail);
        m_bits[i >> 6] |= uint64_t{1} << (i & 63);
    }
    std::array<uint64_t, 65536 / 64> m_bits{};
};

const PairTable& Pairs() {
    static const PairTable table;
    return table;
}

// Offset of the first byte CP932 cannot decode, or npos.
size_t FirstBadCp932(std::string_view s) {
    // The table is built only when the first two-byte code is met, so ASCII-only text never builds
    // it.
    const PairTable* pairs = nullptr;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(s[i]);
        if (b < 0x80 || IsHalfKana(b)) continue;
        // Any other byte must lead a pair. A lead byte at the very end has no trail, so it is bad
        // at its own offset.
        if (!IsLeadByte(b) || i + 1 == n) return i;
        if (!pairs) pairs = &Pairs();
        if (!pairs->has(b, static_cast<uint8_t>(s[i + 1]))) return i;
        // Skips the trail byte, which may fall in the ASCII range and must not be read as a
        // character of its own.
        ++i;
    }
    return std::string_view::npos;
}

// Length of the well-formed UTF-8 sequence at s[i] (1..4), or 0 when it is not one.
// Overlong forms, surrogates and code points past U+10FFFF are not well formed.
size_t Utf8SeqLength(std::string_view s, size_t i, char32_t* cp = nullptr) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
        if (cp) *cp = b0;
        return 1;
    }
    size_t len;
    char32_t c;
    // The second byte's range narrows for E0, ED, F0 and F4 to rule out overlong forms, surrogates
    // and code points past U+10FFFF; for example, "E0 80 80" fails because 80 is below A0. Later
    // bytes must always be 80..BF.
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not well formed.
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (cp) *cp = c;
    return len;
}

// Width in CP932 of one code point: must agree with what Utf8ToCp932 writes for it.
inline int CodePointWidth(char32_t c) {
    if (c < 0x80) return 1;
    if (c >= 0xFF61 && c <= 0xFF9F) return 1;  // half-width katakana
    if (c == 0x00A5 || c == 0x203E) return 1;  // the converter writes these as 0x5C and 0x7E
    return 2;                                  // double-byte, or the "？" written for a missing one
}

int LineOfOffset(std::string_view s, size_t offset) {
    // Counts line feeds before offset, starting from 1. An offset past the end counts the whole
    // text.
    int line = 1;
    for (size_t i = 0; i < offset && i < s.size(); ++i)
        if (s[i] == '\n') ++line;
    return line;
}

size_t FirstBadUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t len = Utf8SeqLength(s, i);
        if (len == 0) return i;
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string& utf8, int* badLine) {
    // Only the part before the first bad byte is converted, so on failure utf8 still holds that
    // readable prefix.
    const size_t bad = FirstBadCp932(cp932);
    const std::string_view good = cp932.substr(0, bad == std::string_view::npos ? cp932.size() : bad);
    bool ascii = true;
    for (char ch : good)
        if (static_cast<uint8_t>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    size_t stop = good.size();
    bool converted = true;
    // ASCII-only text is copied without calling iconv.
    if (ascii) {
        utf8.assign(good);
    } else {
        converted = Decoder().run(good, utf8, &stop);
    }
    if (bad == std::string_view::npos && converted) {
        if (badLine) *badLine = 0;
        return true;
    }
    // The reported line is that of the first invalid byte when the prefix converted, otherwise
    // that of the place where iconv stopped.
    if (badLine) *badLine = LineOfOffset(cp932, converted ? bad : stop);
    return false;
}

std::string Utf8ToCp932(std::string_view utf8, int* missing) {
    std::string out;
    out.reserve(utf8.size());
    int lacking = 0;
    std::string one;
    Converter& enc = Encoder();
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const size_t len = Utf8SeqLength(utf8, i);
        // An ill-formed byte gives one "？" and skips only itself. Example: a trailing "E3 81"
        // gives two "？" and a count of 2, because 81 is then tried alone and fails too.
        if (len == 0) {
            out += kQuestionCp932;
            ++lacking;
            ++i;
            continue;
        }
        // One character at a time: the converter silently writes nothing for some code points (tag
        // characters), so an empty or failed result is caught here and never lost without a "？".
        if (enc.run(utf8.substr(i, len), one) && (one.size() == 1 || one.size() == 2)) {
            out += one;
        } else {
            out += kQuestionCp932;
            ++lacking;
        }
        i += len;
    }
    if (missing) *missing = lacking;
    return out;
}

bool IsValidUtf8(std::string_view bytes) { return FirstBadUtf8(bytes) == std::string_view::npos; }

bool IsValidCp932(std::string_view bytes) { return FirstBadCp932(bytes) == std::string_view::npos; }

int cp932Width(std::string_view utf8) {
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<uint8_t>(utf8[i]) < 0x80) {
            ++width;
            ++i;
            continue;
        }
        char32_t c = 0;
        const size_t len = Utf8SeqLength(utf8, i, &c);
        // An ill-formed byte counts 2, matching the two-byte "？" Utf8ToCp932 writes for it.
        // Example: "aあ" has width 3.
        width += len ? CodePointWidth(c) : 2;
        i += len ? len : 1;
    }
    return width;
}

std::string PadToWidth(std::string_view utf8, int width) {
    std::string out(utf8);
    const int have = cp932Width(utf8);
    // Never shortens: text already at or past width comes back unchanged. Example: "あ" padded to 5
    // gets three spaces.
    if (have < width) out.append(static_cast<size_t>(width - have), ' ');
    return out;
}

std::string TruncateToWidth(std::string_view utf8, int width) {
    int used = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        const size_t len = Utf8SeqLength(utf8, i, &c);
        const int w = len ? CodePointWidth(c) : 2;
        // Stops before a character that would cross the limit, so a two-byte character is never
        // split: "aあ" at width 2 gives "a". A width of 0 or less gives "".
        if (used + w > width) break;
        used += w;
        i += len ? len : 1;
    }
    return std::string(utf8.substr(0, i));
}

bool HasUtf8Bom(std::string_view bytes) { return bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom; }

TextEncoding DetectEncoding(std::string_view bytes, bool forceUtf8) {
    // Without a BOM or the force flag, UTF-8 is chosen only when the bytes are valid UTF-8 but not
    // valid CP932. Plain ASCII, and text valid in both encodings, are therefore read as CP932.
    if (forceUtf8 || HasUtf8Bom(bytes)) return TextEncoding::Utf8;
    if (IsValidUtf8(bytes) && !IsValidCp932(bytes)) return TextEncoding::Utf8;
    return TextEncoding::Cp932;
}

bool DecodeText(std::string_view bytes, std::string& utf8, std::string_view name, std::string* error,
                bool forceUtf8) {
    // A null-terminated copy is needed for the "%s" arguments of Format.
    const std::string nameCopy(name);
    if (DetectEncoding(bytes, forceUtf8) == TextEncoding::Utf8) {
        if (HasUtf8Bom(bytes)) bytes.remove_prefix(kUtf8Bom.size());
        const size_t bad = FirstBadUtf8(bytes);
        if (bad != std::string_view::npos) {
            // Even on failure, the valid prefix is handed back.
            utf8.assign(bytes.substr(0, bad));
            if (error)
                *error = Format("%s: %d行目にUTF-8として読めない文字があります", nameCopy.c_str(),
                                LineOfOffset(bytes, bad));
            return false;
        }
        utf8.assign(bytes);
        return true;
    }
    int line = 0;
    if (!Cp932ToUtf8(bytes, utf8, &line)) {
        if (error) *error = Format("%s: %d行目にCP932として読めない文字があります", nameCopy.c_str(), line);
        return false;
    }
    return true;
}

bool ReadTextFile(const std::filesystem::path& path, std::string& utf8, std::string* error, bool forceUtf8,
                  size_t limit) {
    std::string bytes;
    if (!ReadFileBytes(path, limit, bytes, error)) return false;
    return DecodeText(bytes, utf8, path.string(), error, forceUtf8);
}

bool WriteTextFile(const std::filesystem::path& path, std::string_view utf8, bool asUtf8, bool append,
                   std::string* error) {
    const std::string name = path.string();
    int missing = 0;
    std::string encoded;
    // Only CP932 output can lack characters; UTF-8 is written exactly as given.
    if (!asUtf8) encoded = Utf8ToCp932(utf8, &missing);
    const std::string_view bytes = asUtf8 ? utf8 : std::string_view(encoded);

    if (!append) {
        if (!ReplaceFileBytes(path, bytes, error)) return false;
    } else {
        FilePtr f(std::fopen(name.c_str(), "ab"));
        if (!f) {
            if (error) *error = Format("%sが書き込みオープンできません", name.c_str());
            return false;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
        // The stream is released first so that FilePtr does not close it a second time. A failed
        // close can mean buffered data was lost, so it fails the write as well.
        const bool closed = std::fclose(f.release()) == 0;
        if (!written || !closed) {
            if (error) *error = Format("%sに書き込めません", name.c_str());
            return false;
        }
    }
    // Replacements are reported on the error output, not through *error, and only after a
    // successful write, which still returns true.
    if (missing > 0)
        OutputError(
            Format("%s: CP932にない文字%d個を「？」に置き換えて書き込みました\r\n", name.c_str(), missing));
    return true;
}

}  // namespace marovan
