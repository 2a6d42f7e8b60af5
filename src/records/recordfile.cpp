/*
 * Maps file names and format names to a record format and encoding, and converts record files to
 * records and back. Reading runs path, then kind from the extension, then raw bytes, then
 * DecodeRecordBytes to UTF-8, then the format's reader. Writing runs the format's writer, then
 * WriteTextFile with the kind's UTF-8 flag. EUC-JP through iconv is a fallback tried only after
 * the main decoder fails on bytes detected as CP932. UnwritableCharacters runs the write path only
 * to count the characters CP932 cannot hold.
 */
#include "records/recordfile.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>

#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "records/csa.h"
#include "records/ki2.h"
#include "records/kif.h"

namespace marovan {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char, so bytes above 0x7F reach std::tolower as non-negative
    // values, as it requires.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The first line declares UTF-8 ("#KIF version=2.0 encoding=UTF-8", "'CSA encoding=UTF-8").
bool DeclaresUtf8(std::string_view bytes) {
    // The three-byte mark is skipped so the first real character can be checked for '#' or '\''.
    if (HasUtf8Bom(bytes)) bytes.remove_prefix(3);
    const size_t end = bytes.find_first_of("\r\n");
    // With no line end, find_first_of gives npos and the min caps the line at 200 bytes, so a file
    // with no line breaks is not lowered whole.
    const std::string first = Lower(bytes.substr(0, std::min<size_t>(end, 200)));
    // Only lines that open with '#' or '\'' can carry the declaration.
    if (first.empty() || (first[0] != '#' && first[0] != '\'')) return false;
    return first.find("encoding=utf-8") != std::string::npos ||
           first.find("encoding=utf8") != std::string::npos;
}

// Old CSA files from servers were EUC-JP. False when the bytes are not EUC-JP either.
bool DecodeEucJp(std::string_view bytes, std::string& utf8) {
    iconv_t cd = iconv_open("UTF-8", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // This leaves three output bytes per input byte plus slack, so the single iconv call needs no
    // loop for a full buffer.
    std::string out(bytes.size() * 3 + 16, '\0');
    // iconv's interface takes a non-const input pointer; the input is only read through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* op = out.data();
    size_t outLeft = out.size();
    // A conversion counts only when no error occurred and every input byte was consumed.
    const bool ok = iconv(cd, &in, &inLeft, &op, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok) return false;
    // The unused tail of the buffer is trimmed off.
    out.resize(out.size() - outLeft);
    utf8 = std::move(out);
    return true;
}

}  // namespace

std::optional<RecordFileKind> RecordKindFromName(std::string_view formatName) {
    const std::string n = Lower(formatName);
    // Names ending in "u" select UTF-8; the comparison is case-insensitive through Lower.
    if (n == "kif") return RecordFileKind{RecordFormat::Kif, false};
    if (n == "kifu") return RecordFileKind{RecordFormat::Kif, true};
    if (n == "ki2") return RecordFileKind{RecordFormat::Ki2, false};
    if (n == "ki2u") return RecordFileKind{RecordFormat::Ki2, true};
    if (n == "csa") return RecordFileKind{RecordFormat::Csa, false};
    return std::nullopt;
}

std::optional<RecordFileKind> RecordKindFromPath(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (ext.empty()) return std::nullopt;
    // extension() includes the dot, and it is non-empty here, so substr(1) drops just the dot:
    // ".KIF" gives "KIF", which maps to CP932 KIF.
    return RecordKindFromName(std::string_view(ext).substr(1));
}

std::filesystem::path WithRecordExtension(const std::filesystem::path& path) {
    // A name that already has an extension, or that has no file name (one ending in a separator),
    // is returned unchanged.
    if (!path.extension().empty() || path.filename().empty()) return path;
    std::filesystem::path named = path;
    return named += ".kif";
}

std::optional<std::filesystem::path> Utf8RecordPath(const std::filesystem::path& path) {
    const auto kind = RecordKindFromPath(path);
    // CSA has no UTF-8 name here, and names that are already UTF-8 or are unknown get none.
    if (!kind || kind->m_bUtf8 || kind->m_nFormat == RecordFormat::Csa) return std::nullopt;
    std::filesystem::path named = path;
    // Appending "u" to ".ki2" gives ".ki2u", which RecordKindFromName maps back to UTF-8 KI2.
    return named += "u";
}

bool DecodeRecordBytes(std::string_view bytes, const RecordFileKind& kind, std::string& utf8,
                       std::string* error, std::string_view name) {
    // A declaration is only a hint: some programs declare UTF-8 and write CP932.
    const bool forceUtf8 = kind.m_bUtf8 || (DeclaresUtf8(bytes) && IsValidUtf8(bytes));
    std::string message;
    // DecodeText's failure message is kept, so it can be reported if the EUC-JP attempt also
    // fails.
    if (DecodeText(bytes, utf8, name, &message, forceUtf8)) return true;
    // EUC-JP is tried only when UTF-8 was not forced and the detector judged the bytes CP932.
    if (!forceUtf8 && DetectEncoding(bytes) == TextEncoding::Cp932 && DecodeEucJp(bytes, utf8)) {
        Output(Format("%.*s: EUC-JPとして読み込みます\r\n", static_cast<int>(name.size()), name.data()));
        return true;
    }
    // The caller gets DecodeText's message; EUC-JP failure adds none.
    if (error) *error = message;
    return false;
}

std::string EncodeRecordText(std::string_view utf8, const RecordFileKind& kind, int* missing) {
    if (kind.m_bUtf8) {
        if (missing) *missing = 0;
        return std::string(utf8);
    }
    return Utf8ToCp932(utf8, missing);
}

bool ReadRecordText(std::string_view utf8, RecordFormat format, CGameRecord& rec) {
    switch (format) {
        case RecordFormat::Kif:
            return ReadKif(utf8, rec);
        case RecordFormat::Ki2:
            return ReadKi2(utf8, rec);
        case RecordFormat::Csa:
            return ReadCsa(utf8, rec);
    }
    // This is reached only by a value outside the three enumerators.
    return false;
}

std::string WriteRecordText(const CGameRecord& rec, RecordFormat format) {
    switch (format) {
        case RecordFormat::Kif:
            return WriteKif(rec);
        case RecordFormat::Ki2:
            return WriteKi2(rec, true);
        case RecordFormat::Csa:
            return WriteCsa(rec);
    }
    return {};
}

bool ReadRecordFile(const std::filesystem::path& path, CGameRecord& rec, std::string* error) {
    const std::string name = path.string();
    const auto kind = RecordKindFromPath(path);
    if (!kind) {
        if (error) *error = Format("不明な拡張子:[%s]", name.c_str());
        return false;
    }
    std::string bytes;
    // ReadFileBytes enforces the text size limit and fills *error itself on failure.
    if (!ReadFileBytes(path, kTextFileLimit, bytes, error)) return false;
    return ReadRecordBytes(bytes, *kind, rec, error, name);
}

bool ReadRecordBytes(std::string_view bytes, const RecordFileKind& kind, CGameRecord& rec, std::string* error,
                     std::string_view name) {
    std::string text;
    if (!DecodeRecordBytes(bytes, kind, text, error, name)) return false;
    if (!ReadRecordText(text, kind.m_nFormat, rec)) {
        // A decode failure keeps its own message; only a reader failure gets this generic one.
        if (error) *error = "読み込みに失敗しました。ファイル内容に問題があります。";
        return false;
    }
    return true;
}

bool WriteRecordFile(const std::filesystem::path& path, const CGameRecord& rec, std::string* error) {
    const auto kind = RecordKindFromPath(path);
    if (!kind) {
        if (error) *error = Format("不明な拡張子:[%s]", path.string().c_str());
        return false;
    }
    return WriteTextFile(path, WriteRecordText(rec, kind->m_nFormat), kind->m_bUtf8, false, error);
}

int UnwritableCharacters(const std::filesystem::path& path, const CGameRecord& rec) {
    const auto kind = RecordKindFromPath(path);
    // An unknown extension is measured as if it were KIF.
    if (kind && kind->m_bUtf8) return 0;
    int missing = 0;
    // A default RecordFileKind is CP932, so the encoder counts the missing characters; the encoded
    // text itself is thrown away.
    EncodeRecordText(WriteRecordText(rec, kind ? kind->m_nFormat : RecordFormat::Kif), RecordFileKind{},
                     &missing);
    return missing;
}

std::vector<std::filesystem::path> KiRecordFiles(const std::filesystem::path& folder) {
    const auto matches = [](const std::filesystem::path& path) {
        const std::string ext = path.extension().string();
        // The extension includes its dot, so size 4 means a dot, 'k', 'i' and one more character:
        // ".kif" and ".KI2" match, while ".kifu" and ".ki" do not.
        return ext.size() == 4 && (ext[1] == 'k' || ext[1] == 'K') && (ext[2] == 'i' || ext[2] == 'I');
    };
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code overloads, an unreadable folder or a failing step ends the loop instead
    // of throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // If is_regular_file fails, it reports false through ec and the entry is skipped.
        if (it->is_regular_file(ec) && matches(it->path())) files.push_back(it->path());
    }
    // Directory order is unspecified, so the paths are sorted.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace marovan
