#pragma once
// INI files with the rules of the Windows private-profile calls: section and key names compare
// without regard to ASCII case, a missing file or key gives the caller's default, values come back
// as written (surrounding blanks trimmed, one pair of matching quotes removed), and writing a key
// leaves every other line of the file -- other sections, keys, comments, blank lines, order -- as it
// was. The file is kept in code page 932 with CR LF line ends; inside, text is UTF-8.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marovan {

class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(std::filesystem::path path) : m_Path(std::move(path)) {}

    // Reads the file. A missing file is an empty profile and succeeds; a file that exists but cannot
    // be read or decoded fails with a message in *error and leaves the profile empty.
    bool Load(std::string* error = nullptr);
    // Writes the whole profile (CP932, CR LF). Goes through a temporary file renamed over the old one,
    // so a failed write leaves the previous file intact.
    bool Save(std::string* error = nullptr) const;

    // Profile text as UTF-8 lines (no line ends). Parse and Text let tests and tools work without files.
    void Parse(std::string_view utf8);
    std::string Text() const;  // lines joined with "\r\n", ending with one

    bool Exists() const { return m_bExists; }
    const std::filesystem::path& Path() const { return m_Path; }

    bool HasKey(std::string_view section, std::string_view key) const;
    // The key's value, or `def` when the section or key is missing. bufferSize > 0 mimics the caller's
    // buffer: the value is cut to bufferSize - 1 bytes of CP932 without splitting a character.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                          int bufferSize = 0) const;
    // Replaces the key's value in place, or adds the key at the end of its section, or adds the
    // section at the end of the file. Line breaks inside the value become blanks: a value is one line.
    void SetString(std::string_view section, std::string_view key, std::string_view value);
    void DeleteKey(std::string_view section, std::string_view key);
    void DeleteSection(std::string_view section);

private:
    struct Span {
        int begin = -1;  // the section's header line
        int end = -1;    // one past its last line
    };
    Span FindSection(std::string_view section) const;
    int FindKey(Span span, std::string_view key) const;

    std::filesystem::path m_Path;
    std::vector<std::string> m_Lines;
    bool m_bExists = false;
};

}  // namespace marovan
