// Reads "Form.dat". The weight grids count CP932 bytes (a cell is three bytes, "・" two), so the
// parser works on CP932 and turns only names into UTF-8.
#include "eval/formlist.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace marovan {

namespace {

// A longer line comes back from NextLine in pieces, each handled and numbered as a separate line:
// a 5000-byte line gives pieces of 2047, 2047 and 906 bytes.
constexpr size_t kLineMax = 2047;       // longer lines are read in pieces of this size
constexpr size_t kGridMinLength = 319;  // heading, nine rows and a closing line
constexpr size_t kHeadingLength = 29;
constexpr size_t kRowLength = 29;         // "|", nine cells, and the next row's "|" follows at once
constexpr const char* kDot = "\x81\x45";  // "・"

// Piece names after "<K_" in CP932: 王 飛 角 金 銀 桂 香 歩 give kinds 0..7.
constexpr const char* kKindNames[kKindNum] = {"\x89\xa4", "\x94\xf2", "\x8a\x70", "\x8b\xe0",
                                              "\x8b\xe2", "\x8c\x6a", "\x8d\x81", "\x95\xe0"};

std::string ToUtf8(std::string_view cp932) {
    std::string utf8;
    Cp932ToUtf8(cp932, utf8);
    return utf8;
}

bool StartsWith(std::string_view line, std::string_view head) { return line.substr(0, head.size()) == head; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimRight(s);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// Linear search of a name table; -1 when the name is absent, which EndForm stores as the ID and
// only logs.
int IndexOf(const char* const* names, int count, const std::string& name) {
    for (int i = 0; i < count; ++i) {
        if (name == names[i]) return i;
    }
    return -1;
}

// Walks the CP932 text line by line and appends each finished form to the caller's vector. m_Form
// gathers tags and weight blocks until </FORM> pushes it, and while m_nKind >= 0, lines are
// collected into m_strBlock for one piece kind's grid.
class CFormReader {
public:
    CFormReader(std::string_view text, const std::string& path, const FormMessageBox& box,
                std::vector<CForm>& out)
        : m_Text(text), m_strPath(path), m_Box(box), m_Out(out) {}

    void Run() {
        std::string_view line;
        // Reading stops silently at kMaxForms forms; LoadBytes warns from the count.
        while (m_Out.size() < CFormList::kMaxForms && NextLine(line)) {
            if (!Line(line)) return;
        }
        // At the limit the end-of-text checks are skipped, since the rest of the text was never
        // read.
        if (m_Out.size() >= CFormList::kMaxForms) return;
        // Nothing is read past the text: a block or form left open is an error.
        if (m_nKind >= 0) {
            BlockError("不正な内容1");
        } else if (m_bFormOpen) {
            if (m_Form.m_strName.empty()) {
                m_Box("CForm::Load()  <NAME>がありません。");
            } else {
                m_Box(Format("CForm::Load()  </FORM>がありません。 [%s]", m_Form.m_strName.c_str()));
            }
        }
    }

private:
    // The line keeps its '\n' (the last one may lack it); m_nLine counts from 1, so messages show
    // 1-based numbers.
    bool NextLine(std::string_view& line) {
        if (m_nPos >= m_Text.size()) return false;
        size_t end = m_Text.find('\n', m_nPos);
        end = end == std::string_view::npos ? m_Text.size() : end + 1;
        if (end - m_nPos > kLineMax) end = m_nPos + kLineMax;
        line = m_Text.substr(m_nPos, end - m_nPos);
        m_nPos = end;
        ++m_nLine;
        return true;
    }

    // False stops loading.
    bool Line(std::string_view line) {
        // Blank, comment and indented lines are skipped even inside a weight block, and <FORM>
        // carries nothing: a form is opened by its first tag.
        if (line.empty() || line[0] == ' ' || line[0] == '#' || line[0] == '\r' || line[0] == '\n' ||
            StartsWith(line, "<FORM>")) {
            return true;
        }
        // Trailing blanks and the line break are dropped, so the rows join without gaps and
        // EndBlock can read cells at fixed byte offsets.
        if (m_nKind >= 0) {
            if (StartsWith(line, "</K_")) return EndBlock();
            m_strBlock += TrimRight(line);
            return true;
        }
        if (StartsWith(line, "</FORM>")) return EndForm();
        if (StartsWith(line, "<K_")) {
            // The two bytes after "<K_" must be one of the CP932 piece names; an unknown one stops
            // loading.
            const std::string_view piece = line.substr(3, 2);
            for (int kind = 0; kind < kKindNum; ++kind) {
                if (piece == kKindNames[kind]) {
                    m_nKind = kind;
                    m_strBlock.clear();
                    m_bFormOpen = true;
                    return true;
                }
            }
            m_Box(Format("CForm::Load()  [%d]:未知のタグ", m_nLine));
            return false;
        }
        Tag(line);
        return true;
    }

    // A tag's value is the rest of the line, trimmed; text fields become UTF-8, numbers go through
    // atoi, so a non-numeric value becomes 0. A line matching no tag is ignored.
    void Tag(std::string_view line) {
        struct CText {
            const char* tag;
            std::string CForm::*field;
        };
        static constexpr CText kTexts[] = {{"<NAME>", &CForm::m_strName},
                                           {"<GROUP>", &CForm::m_strGroup},
                                           {"<BIG_GROUP>", &CForm::m_strBigGroup},
                                           {"<NEXT>", &CForm::m_strNext}};
        struct CNumber {
            const char* tag;
            int32_t CForm::*field;
        };
        static constexpr CNumber kNumbers[] = {{"<BASE_POINT>", &CForm::m_nBasePoint},
                                               {"<OU_POS>", &CForm::m_nOuPos},
                                               {"<HISHA_POS>", &CForm::m_nHishaPos},
                                               {"<AITE_HISHA_POS>", &CForm::m_nAiteHishaPos}};
        auto value = [&](std::string_view tag) { return Trim(line.substr(std::string_view(tag).size())); };
        for (const CText& t : kTexts) {
            if (StartsWith(line, t.tag)) {
                m_Form.*t.field = ToUtf8(value(t.tag));
                m_bFormOpen = true;
                return;
            }
        }
        for (const CNumber& t : kNumbers) {
            if (StartsWith(line, t.tag)) {
                m_Form.*t.field = std::atoi(std::string(value(t.tag)).c_str());
                m_bFormOpen = true;
                return;
            }
        }
        if (StartsWith(line, "<START_FORM>")) {
            // Only the exact value "YES" marks a start form.
            m_Form.m_bStartForm = value("<START_FORM>") == "YES" ? 1 : 0;
            m_bFormOpen = true;
        } else if (StartsWith(line, "<OU_END_POS>")) {
            const std::string_view v = value("<OU_END_POS>");
            // Two digits 1..9 are needed: "57" becomes SquareIndex(5, 7), anything else -1.
            const bool ok = v.size() >= 2 && v[0] >= '1' && v[0] <= '9' && v[1] >= '1' && v[1] <= '9';
            m_Form.m_nOuEndPos = ok ? SquareIndex(v[0] - '0', v[1] - '0') : -1;
            m_bFormOpen = true;
        }
    }

    void BlockError(const char* what, const std::string& extra = " ") {
        m_Box(Format("CForm::Load()  %s [%s] [%d] [%s]%s", what, m_strPath.c_str(), m_nKind,
                     ToUtf8(m_strBlock).c_str(), extra.c_str()));
    }

    // Turns one kind's joined grid text into 81 weights for both sides and closes the block; any
    // malformed cell is reported and stops loading.
    bool EndBlock() {
        const std::string& t = m_strBlock;
        // One length check keeps every fixed offset below inside the string: the last byte read is
        // at 288, under 319.
        if (t.size() < kGridMinLength) {
            BlockError("不正な内容1");
            return false;
        }
        int16_t grid[9][9];
        for (int row = 0; row < 9; ++row) {
            // Row r starts at byte 29 + 29r: row 0 at 29, row 8 at 261, and a '|' must stand
            // there.
            const size_t p = kHeadingLength + row * kRowLength;
            if (t[p] != '|') {
                BlockError("不正な内容2");
                return false;
            }
            for (int col = 0; col < 9; ++col) {
                // A cell is three bytes: a marker ('*' counts the weight toward the total, '-'
                // negates it), then two number characters; the dot in the last two bytes means 0.
                const char* c = t.data() + p + 1 + 3 * col;
                if (c[1] == kDot[0] && c[2] == kDot[1]) {
                    grid[row][col] = 0;
                    continue;
                }
                const bool minus = c[1] == '-';
                // A marked cell must be a counted weight, never a negative one.
                if (!(minus || (c[1] >= '0' && c[1] <= '9')) || (c[0] == '*' && minus)) {
                    BlockError("不正な内容3", Format(" [%d,%d,%d,%c]", col, row, c[1] - '0', c[1]));
                    return false;
                }
                if (c[2] < '0' || c[2] > '9') {
                    BlockError("不正な内容4");
                    return false;
                }
                // Worked cells: "*12" gives 112, "-05" gives -5, " -7" gives -7, " 30" gives 30.
                // Unmarked cells thus span -99..99, and the 100 on a marked one is removed in
                // EndForm.
                int v = 10 * (minus ? 0 : c[1] - '0') + (c[2] - '0');
                if (c[0] == '-' || minus) v = -v;
                if (c[0] == '*') v += 100;
                grid[row][col] = static_cast<int16_t>(v);
            }
        }
        for (int row = 0; row < 9; ++row) {
            for (int col = 0; col < 9; ++col) {
                // Cell (row r, column c) goes to SquareIndex(9 - c, r + 1) for side 0 and to the
                // half-turned SquareIndex(c + 1, 9 - r) for side 1; the top-left cell lands on
                // (9,1) and (1,9).
                m_Form.m_nWeight[0][m_nKind][SquareIndex(9 - col, row + 1)] = grid[row][col];
                m_Form.m_nWeight[1][m_nKind][SquareIndex(col + 1, 9 - row)] = grid[row][col];
            }
        }
        m_nKind = -1;
        return true;
    }

    // A missing name stops loading; unknown names, groups or big groups are only logged and leave
    // that ID at -1, and the form is still kept.
    bool EndForm() {
        CForm& f = m_Form;
        if (f.m_strName.empty()) {
            m_Box("CForm::Load()  <NAME>がありません。");
            return false;
        }
        f.m_nFormID = IndexOf(kFormNames, kFormNameNum, f.m_strName);
        if (f.m_nFormID < 0) OutputError(Format("[ERR] 戦型名[%s]が見つからない\r\n", f.m_strName.c_str()));
        if (!f.m_strGroup.empty()) {
            f.m_nGroupID = IndexOf(kCastleGroupNames, kCastleGroupNum, f.m_strGroup);
            if (f.m_nGroupID < 0) {
                OutputError(Format("[ERR] 戦型グループ名[%s]が見つからない\r\n", f.m_strGroup.c_str()));
            }
        }
        if (!f.m_strBigGroup.empty()) {
            f.m_nBigGroupID = IndexOf(kBigGroupNames, 2, f.m_strBigGroup);
            if (f.m_nBigGroupID < 0) {
                OutputError(
                    Format("[ERR] 居飛車・振り飛車名[%s]が見つからない\r\n", f.m_strBigGroup.c_str()));
            }
        }
        // Since unmarked weights stay below 100, w >= 100 picks exactly the marked cells: 100
        // comes off the side-0 cell and its mirrored side-1 cell, and the weight joins
        // m_nTotalWeight. "*12" ends as 12 on both sides and adds 12.
        for (int kind = 0; kind < kKindNum; ++kind) {
            for (int x = 1; x <= 9; ++x) {
                for (int y = 1; y <= 9; ++y) {
                    int16_t& w = f.m_nWeight[0][kind][SquareIndex(x, y)];
                    if (w < 100) continue;
                    w -= 100;
                    f.m_nWeight[1][kind][SquareIndex(10 - x, 10 - y)] -= 100;
                    f.m_nTotalWeight += w;
                }
            }
        }
        m_Out.push_back(f);
        // A fresh CForm, so no tag or weight carries over into the next form.
        m_Form = CForm{};
        m_bFormOpen = false;
        return true;
    }

    std::string_view m_Text;
    const std::string& m_strPath;
    const FormMessageBox& m_Box;
    std::vector<CForm>& m_Out;
    size_t m_nPos = 0;
    int m_nLine = 0;
    CForm m_Form;
    bool m_bFormOpen = false;
    int m_nKind = -1;  // the weight block being read, -1 outside one
    std::string m_strBlock;
};

}  // namespace

void FormMessageAsErrorLine(const std::string& text) { OutputError(text + "\r\n"); }

// Reads the whole file and parses it with LoadBytes; a file that cannot be opened empties the
// list, is reported as an error line and through `box`, and gives 0.
int CFormList::Load(const std::filesystem::path& path, const FormMessageBox& box) {
    const std::string pathText = path.string();
    Output(Format("戦型ファイル読み込み [%s]\r\n", pathText.c_str()));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string text = Format("戦型ファイル[%s]が開けません。", pathText.c_str());
        OutputError(text + "\r\n");
        box(text);
        m_Forms.clear();
        return 0;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadBytes(bytes, pathText, box);
}

int CFormList::LoadBytes(std::string_view bytes, const std::string& pathText, const FormMessageBox& box) {
    m_Forms.clear();
    std::string cp932;
    // Grid offsets count CP932 bytes, so UTF-8 text (BOM dropped) is converted first; `cp932` must
    // outlive the reader, which only views it.
    if (DetectEncoding(bytes) == TextEncoding::Utf8) {
        if (HasUtf8Bom(bytes)) bytes.remove_prefix(3);
        cp932 = Utf8ToCp932(bytes);
        bytes = cp932;
    }
    CFormReader(bytes, pathText, box, m_Forms).Run();
    Output(Format("    登録戦型数:%d\r\n", Size()));
    if (m_Forms.empty()) Output("戦型が1件も登録されていません。\r\n");
    // Reaching the limit means reading stopped there, so later forms in the file may be missing.
    if (Size() >= kMaxForms) OutputError("最大戦型サイズを超えている可能性があります。\r\n");
    for (const CForm& f : m_Forms) {
        Output(Format(
            "戦型情報：  FormID:%d Name:%s GroupID:%d Group:%s(%s) Next:%s TotalWeight:%d StartForm:%d "
            "BasePoint:%d\r\n",
            f.m_nFormID, f.m_strName.c_str(), f.m_nGroupID, f.m_strGroup.c_str(), f.m_strBigGroup.c_str(),
            f.m_strNext.c_str(), f.m_nTotalWeight, f.m_bStartForm, f.m_nBasePoint));
    }
    return Size();
}

// Searches in load order, so of two forms with one name the earlier wins.
const CForm* CFormList::Find(std::string_view name) const {
    for (const CForm& f : m_Forms) {
        if (f.m_strName == name) return &f;
    }
    return nullptr;
}

}  // namespace marovan
