/*
 * Keeps a profile as a vector of UTF-8 lines and parses each line again on every lookup instead of
 * building a map, so that every untouched line keeps its exact text. Load or Parse fills the
 * lines. FindSection gives the line span of the first matching section, and FindKey searches only
 * inside that span; the getters and setters work through these two. Text joins the lines with CR
 * LF, and Save hands that text to WriteTextFile for encoding. Indexes from FindSection and FindKey
 * go stale after any insert or erase, so each mutator looks them up afresh.
 */
#include "platform/inifile.h"

#include <system_error>

#include "platform/text.h"

namespace marovan {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trims only spaces and tabs. A CR is not a blank, but Parse has already stripped it from each
// line end.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: names are ASCII in practice, and folding bytes of multi-byte characters
// would make different Japanese names equal.
bool SameName(std::string_view a, std::string_view b) {
    // Folding changes no byte count, so different lengths can never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

enum class LineKind { Other, Comment, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value as stored (after '=')
};

// Blank lines, and lines with neither a leading '[' nor an '=', are Other. A '[' line is a section
// even without its ']', taking the rest of the line as the name. Only a first non-blank ';' or '#'
// makes a comment, so a ';' later in a value stays part of it. Key names stop at the first '=':
// "a=b=c" is key "a" with value "b=c".
ParsedLine ParseLine(std::string_view line) {
    ParsedLine p;
    std::string_view s = Trim(line);
    if (s.empty()) return p;
    if (s.front() == ';' || s.front() == '#') {
        p.kind = LineKind::Comment;
        return p;
    }
    if (s.front() == '[') {
        s.remove_prefix(1);
        size_t close = s.find(']');
        p.kind = LineKind::Section;
        p.name = Trim(close == std::string_view::npos ? s : s.substr(0, close));
        return p;
    }
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return p;
    p.kind = LineKind::Key;
    p.name = Trim(s.substr(0, eq));
    // The value keeps its leading and trailing blanks here; ReadValue trims them at read time.
    p.value = s.substr(eq + 1);
    return p;
}

// The value a reader sees: blanks trimmed and one pair of matching quotes removed, as the
// private-profile reader does.
std::string_view ReadValue(std::string_view stored) {
    std::string_view v = Trim(stored);
    // Both ends must carry the same quote, so "'abc\"" keeps both characters, and a lone quote is
    // kept because two characters are needed. Example: stored `  "a b"  ` reads as `a b`.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// Each CR or LF becomes a space rather than being removed, so "a\r\nb" becomes "a  b" with two
// spaces.
std::string OneLine(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

}  // namespace

// A missing file succeeds with no lines and Exists() false. The error-code form of exists returns
// false on error, so an unreachable path also counts as missing. On a read failure m_bExists stays
// true, the lines stay empty, and *error gets ReadTextFile's message, or the path when it gave
// none.
bool CIniFile::Load(std::string* error) {
    m_Lines.clear();
    m_bExists = false;
    std::error_code ec;
    if (!std::filesystem::exists(m_Path, ec)) return true;
    m_bExists = true;
    std::string text;
    std::string why;
    if (!ReadTextFile(m_Path, text, &why)) {
        if (error) *error = why.empty() ? m_Path.string() : why;
        return false;
    }
    Parse(text);
    return true;
}

bool CIniFile::Save(std::string* error) const {
    std::string why;
    // Always writes CP932 (asUtf8 false) and replaces the file instead of appending.
    if (WriteTextFile(m_Path, Text(), false, false, &why)) return true;
    if (error) *error = why.empty() ? m_Path.string() : why;
    return false;
}

// Splits on LF and drops one trailing CR per line, so CR LF and bare LF both load. The loop ends
// when pos reaches the end, so a final line end adds no empty line: "a\r\n" gives one line,
// "a\n\n" gives "a" and "", and "" gives none.
void CIniFile::Parse(std::string_view utf8) {
    m_Lines.clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t nl = utf8.find('\n', pos);
        size_t end = nl == std::string_view::npos ? utf8.size() : nl;
        std::string_view line = utf8.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_Lines.emplace_back(line);
        pos = nl == std::string_view::npos ? utf8.size() : nl + 1;
    }
}

// Every line, the last included, gets CR LF. An empty profile gives empty text, and a file without
// a final line end gains one.
std::string CIniFile::Text() const {
    std::string out;
    for (const std::string& line : m_Lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Only the first header with a matching name counts, and its span ends at the next header of any
// name. A duplicate section is not seen while the first exists, and lines before the first header
// belong to no section. Example: with headers at 0 and 4 in 6 lines, the first gives {0,4} and the
// second {4,6}. A section that is not found gives {-1,-1}.
CIniFile::Span CIniFile::FindSection(std::string_view section) const {
    Span span;
    const int n = static_cast<int>(m_Lines.size());
    for (int i = 0; i < n; ++i) {
        ParsedLine p = ParseLine(m_Lines[i]);
        if (p.kind != LineKind::Section) continue;
        // A match has been found, so this header ends its span.
        if (span.begin >= 0) {
            span.end = i;
            return span;
        }
        if (SameName(p.name, Trim(section))) span.begin = i;
    }
    if (span.begin >= 0) span.end = n;
    return span;
}

// Starts after the header line, and the first matching key wins when a section repeats a key. A
// missing section gives -1.
int CIniFile::FindKey(Span span, std::string_view key) const {
    if (span.begin < 0) return -1;
    std::string_view want = Trim(key);
    for (int i = span.begin + 1; i < span.end; ++i) {
        ParsedLine p = ParseLine(m_Lines[i]);
        if (p.kind == LineKind::Key && SameName(p.name, want)) return i;
    }
    return -1;
}

bool CIniFile::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(FindSection(section), key) >= 0;
}

std::string CIniFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                                int bufferSize) const {
    // def is used only when the key line is missing; a key with an empty value gives the empty
    // string.
    int line = FindKey(FindSection(section), key);
    std::string_view value = line >= 0 ? ReadValue(ParseLine(m_Lines[line]).value) : def;
    // Widths are counted in CP932 bytes. Example: "あいう" with bufferSize 5 may use 4 bytes, giving
    // "あい".
    if (bufferSize > 0) return TruncateToWidth(value, bufferSize - 1);
    return std::string(value);
}

void CIniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string text = OneLine(value);
    Span span = FindSection(section);
    // A missing section is appended at the end of the file with its trimmed name in brackets,
    // followed by the key.
    if (span.begin < 0) {
        std::string header(1, '[');
        header += Trim(section);
        header += ']';
        m_Lines.push_back(std::move(header));
        m_Lines.push_back(std::string(Trim(key)) + "=" + text);
        return;
    }
    int line = FindKey(span, key);
    if (line >= 0) {
        // Keep the key's spelling as the file has it; only the value changes.
        std::string name(ParseLine(m_Lines[line]).name);
        // The line is rebuilt as name=value, so any blanks that stood around '=' are gone.
        m_Lines[line] = name + "=" + text;
        return;
    }
    // After the section's last key, so that trailing blank lines and comments stay where they were.
    int insertAt = span.begin + 1;
    // insertAt starts right after the header, so a section without keys gets the new key first.
    // Example: header 3, keys 4 and 5, comment 6 gives insertAt 6.
    for (int i = span.begin + 1; i < span.end; ++i) {
        if (ParseLine(m_Lines[i]).kind == LineKind::Key) insertAt = i + 1;
    }
    m_Lines.insert(m_Lines.begin() + insertAt, std::string(Trim(key)) + "=" + text);
}

// Only the first matching key of the first matching section goes; a duplicate key stays.
void CIniFile::DeleteKey(std::string_view section, std::string_view key) {
    int line = FindKey(FindSection(section), key);
    if (line >= 0) m_Lines.erase(m_Lines.begin() + line);
}

// Removes the header and every line up to the next header, including comments and blank lines
// after the keys.
void CIniFile::DeleteSection(std::string_view section) {
    Span span = FindSection(section);
    if (span.begin >= 0) m_Lines.erase(m_Lines.begin() + span.begin, m_Lines.begin() + span.end);
}

}  // namespace marovan
