#pragma once
// Text at the edges of the program. Inside, strings are UTF-8; files (records, the log, settings,
// forms) are code page 932 (Windows-31J, iconv "CP932") unless they say they are UTF-8.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/filebytes.h"

namespace marovan {

// CP932 (Windows-31J, iconv "CP932") bytes to UTF-8. False on undecodable bytes; *badLine gets the 1-based
// line of the first one. On failure utf8 holds the text decoded before that byte.
bool Cp932ToUtf8(std::string_view cp932, std::string& utf8, int* badLine = nullptr);
// UTF-8 to CP932. A character CP932 lacks becomes "？" (full-width question mark), counted in *missing.
// Bytes that are not UTF-8 are replaced the same way, one "？" a byte.
std::string Utf8ToCp932(std::string_view utf8, int* missing = nullptr);
bool IsValidUtf8(std::string_view bytes);
// Every byte sequence is one that Cp932ToUtf8 decodes.
bool IsValidCp932(std::string_view bytes);
// The length the UTF-8 text has in CP932 (ASCII and half-width katakana 1, others 2).
// Always equal to Utf8ToCp932(utf8).size(): "¥" and "‾" are written as 0x5C and 0x7E (width 1), and a
// character CP932 lacks counts as its "？" (width 2).
int cp932Width(std::string_view utf8);
// Pads with spaces on the right to `width`; never splits a character. Longer text is returned unchanged.
std::string PadToWidth(std::string_view utf8, int width);
// Longest prefix whose cp932Width is <= width; never splits a character.
std::string TruncateToWidth(std::string_view utf8, int width);

enum class TextEncoding { Cp932, Utf8 };
// Reading files: a UTF-8 BOM, or forceUtf8 (e.g. .kifu name), or text that is valid UTF-8 and not valid
// CP932 => Utf8.
TextEncoding DetectEncoding(std::string_view bytes, bool forceUtf8 = false);
// True when bytes start with the UTF-8 byte-order mark.
bool HasUtf8Bom(std::string_view bytes);

// Whole-file helpers: decode by DetectEncoding (BOM stripped) / encode CP932 (or UTF-8) with a single warning
// line through Output naming the file when characters had to be written as "？". Errors give false + a
// message in *error. Line ends are left as they are. A file longer than `limit` bytes is refused. A
// write that does not append replaces the file whole (ReplaceFileBytes): a failed one leaves the old.
bool ReadTextFile(const std::filesystem::path& path, std::string& utf8, std::string* error = nullptr,
                  bool forceUtf8 = false, size_t limit = kTextFileLimit);
bool WriteTextFile(const std::filesystem::path& path, std::string_view utf8, bool asUtf8 = false,
                   bool append = false, std::string* error = nullptr);

// Decodes bytes already read from a file the way ReadTextFile does; `name` is used in the error message.
bool DecodeText(std::string_view bytes, std::string& utf8, std::string_view name,
                std::string* error = nullptr, bool forceUtf8 = false);

}  // namespace marovan
