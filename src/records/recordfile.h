#pragma once
// Record files: the format from the file name, the encoding at the file edge, and one entry point
// for reading and writing each format.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"

namespace marovan {

enum class RecordFormat { Kif, Ki2, Csa };

// The format and encoding a file name or a format name ("kif", "kifu", "ki2", "ki2u", "csa") asks for.
struct RecordFileKind {
    RecordFormat m_nFormat = RecordFormat::Kif;
    bool m_bUtf8 = false;  // .kifu / .ki2u: UTF-8 both ways
};
std::optional<RecordFileKind> RecordKindFromName(std::string_view formatName);
std::optional<RecordFileKind> RecordKindFromPath(const std::filesystem::path& path);

// A name typed without an extension is a KIF file: "game" becomes "game.kif".
std::filesystem::path WithRecordExtension(const std::filesystem::path& path);
// The UTF-8 name of a CP932 record file ("a.kif" -> "a.kifu", "a.ki2" -> "a.ki2u"); none for other names.
std::optional<std::filesystem::path> Utf8RecordPath(const std::filesystem::path& path);

// File bytes to UTF-8 text. UTF-8 when the bytes begin with a byte-order mark, the kind says so, the
// first line says so ("#KIF version=2.0 encoding=UTF-8", "'CSA encoding=UTF-8", "'encoding=UTF-8"), or
// the bytes are valid UTF-8 and not valid CP932; otherwise CP932, and EUC-JP when the bytes are not
// CP932 but are EUC-JP. False with a message naming the line of the first undecodable byte.
bool DecodeRecordBytes(std::string_view bytes, const RecordFileKind& kind, std::string& utf8,
                       std::string* error, std::string_view name = "");
// UTF-8 text to file bytes: CP932 (missing characters as "？", counted in *missing) or UTF-8.
std::string EncodeRecordText(std::string_view utf8, const RecordFileKind& kind, int* missing = nullptr);

// Reads a UTF-8 record text of the given format; `rec` is left as it was on failure.
bool ReadRecordText(std::string_view utf8, RecordFormat format, CGameRecord& rec);
// Writes the record as UTF-8 text of the given format (KI2 with comments).
std::string WriteRecordText(const CGameRecord& rec, RecordFormat format);

// The bytes of a record file of the given kind: decoded and read. False with a message in *error.
bool ReadRecordBytes(std::string_view bytes, const RecordFileKind& kind, CGameRecord& rec, std::string* error,
                     std::string_view name = "");

// Whole files, format and encoding from the name. Failures give false and a message in *error. A file
// written replaces the old one whole or not at all.
bool ReadRecordFile(const std::filesystem::path& path, CGameRecord& rec, std::string* error = nullptr);
bool WriteRecordFile(const std::filesystem::path& path, const CGameRecord& rec, std::string* error = nullptr);
// How many characters of the record a file of this name writes as "？" (0 for UTF-8 names).
int UnwritableCharacters(const std::filesystem::path& path, const CGameRecord& rec);

// The record files a "*.KI?" search finds in `folder`, as on Windows: the regular files whose extension
// is "KI" and one more character, in any case; in name order, none when the folder cannot be read.
std::vector<std::filesystem::path> KiRecordFiles(const std::filesystem::path& folder);

}  // namespace marovan
