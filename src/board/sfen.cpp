/*
 * Converts between CBoard and SFEN position text, and between CSST move records and USI move text.
 * ReadSFEN trims the text, splits it into at most four fields and fills a scratch board through
 * ReadSFENBoard and ReadSFENHands, which only append pieces to its piece list. The caller's board
 * is overwritten only after that scratch board passes SetupChecked. GetSFENFields walks the
 * mailbox rank by rank, and ReadUsiMove builds a bare move record and accepts it only when
 * IsLegalMove does. All piece letters come from the one table kLetter, whose order follows
 * PieceKind.
 */
#include "board/sfen.h"

#include <memory>

#include "board/legalmoves.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Indexed by PieceKind: kKing is 'K', kRook is 'R', and so on through kPawn, 'P'. Uppercase is
// side 0 and lowercase is side 1.
constexpr char kLetter[] = "KRBGSNLP";
constexpr size_t kMaxSFEN = 1024;

// Folds lowercase to uppercase and returns the kind whose letter matches, so 'r' gives kRook.
// Anything else, including '+' and digits, gives -1.
int KindOfLetter(char c) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    for (int kind = 0; kind < kKindNum; ++kind) {
        if (kLetter[kind] == upper) return kind;
    }
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits at blanks; false when there are more than `max` fields.
template <size_t N>
bool Fields(std::string_view s, std::string_view (&out)[N], size_t& count) {
    count = 0;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i >= s.size()) break;
        size_t j = i;
        while (j < s.size() && !IsBlank(s[j])) ++j;
        // A field beyond the N slots fails the whole split, so "a b c d e" with N = 4 is rejected
        // rather than cut short.
        if (count == N) return false;
        out[count++] = s.substr(i, j - i);
        i = j;
    }
    return true;
}

// Writes the message as an error line and returns 0, the failure value of ReadSFEN.
int Fail(const char* message) {
    OutputError(message);
    return 0;
}

// Fails once the piece list already holds kMaxPieces entries; the callers turn that into the
// over-40 error.
bool AddPiece(CBoard& b, int owner, int kind, int nari, int pos) {
    if (b.m_nKomaNum >= kMaxPieces) return false;
    b.m_Koma[b.m_nKomaNum++] = CKoma{static_cast<uint8_t>(kind), static_cast<uint8_t>(owner),
                                     static_cast<uint8_t>(pos), static_cast<uint8_t>(nari)};
    return true;
}

// "lnsgkgsnl/1r5b1/...": nine ranks from rank 1, each of nine squares from file 9.
const char* ReadSFENBoard(CBoard& b, std::string_view s) {
    int row = 0;
    int col = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '/') {
            // A '/' is accepted only after a rank of exactly nine squares and when fewer than
            // eight separators came before it, so a tenth rank fails here.
            if (col != 9 || row >= 8) return "SFENの盤面の段が不正です\r\n";
            ++row;
            col = 0;
            continue;
        }
        if (c >= '1' && c <= '9') {
            // Digits count empty squares: "1r5b1" is 1 + rook + 5 + bishop + 1 = 9.
            col += c - '0';
            if (col > 9) return "SFENの盤面の段が不正です\r\n";
            continue;
        }
        int nari = 0;
        char letter = c;
        if (c == '+') {
            if (i + 1 >= s.size()) return "SFENの盤面で駒が未定義\r\n";
            nari = 1;
            letter = s[++i];
        }
        const int kind = KindOfLetter(letter);
        // "+K" and "+G" are refused because those kinds cannot promote.
        if (kind < 0 || (nari && !CanPromote(kind))) return "SFENの盤面で駒が未定義\r\n";
        if (col >= 9) return "SFENの盤面の段が不正です\r\n";
        // The owner comes from the case of the letter after any '+', so "+p" is a promoted pawn of
        // side 1.
        const int owner = letter >= 'a' && letter <= 'z' ? 1 : 0;
        // Column 0 is file 9, so the rook of "1r5b1" on rank 2 lands at 38 + 17*1 + 1 = 56, which
        // equals SquareIndex(8, 2).
        if (!AddPiece(b, owner, kind, nari, 38 + 17 * row + col))
            return "[ERROR] 駒の数が40を超えています\r\n";
        ++col;
    }
    // The last rank has no trailing '/', so a complete board ends with row 8 and col 9.
    if (row != 8 || col != 9) return "SFENの盤面の段が不正です\r\n";
    return nullptr;
}

// "-", or counts and letters: "2P", "P" (one), "10p".
const char* ReadSFENHands(CBoard& b, std::string_view s) {
    if (s == "-") return nullptr;
    size_t i = 0;
    while (i < s.size()) {
        int count = 0;
        size_t digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // At most two digits are allowed: "10p" is ten pawns, while "100p" fails.
            if (++digits > 2) return "SFENの持駒の数が不正です\r\n";
            count = count * 10 + (s[i++] - '0');
        }
        // A letter without digits means one piece; an explicit 0 is refused.
        if (digits == 0) count = 1;
        if (count == 0) return "SFENの持駒の数が不正です\r\n";
        if (i >= s.size()) return "SFENの持駒が未定義\r\n";
        const char letter = s[i++];
        const int kind = KindOfLetter(letter);
        // Also rejects the king and unknown letters, which give -1.
        if (kind <= kKing) return "SFENの持駒が未定義\r\n";
        const int owner = letter >= 'a' && letter <= 'z' ? 1 : 0;
        for (int n = 0; n < count; ++n) {
            if (!AddPiece(b, owner, kind, 0, kInHand)) return "[ERROR] 駒の数が40を超えています\r\n";
        }
    }
    return nullptr;
}

int UsiSquare(char file, char rank) {
    // A USI square is a file digit followed by a rank letter: "7g" is SquareIndex(7, 7) = 142.
    if (file < '1' || file > '9' || rank < 'a' || rank > 'i') return -1;
    return SquareIndex(file - '0', rank - 'a' + 1);
}

// Inverse of UsiSquare: 142 gives file 9 - (104 % 17) = 7 and rank 104 / 17 + 1 = 7, written as
// "7g".
void AppendSquare(std::string& text, int sq) {
    text += static_cast<char>('0' + SquareX(sq));
    text += static_cast<char>('a' + SquareY(sq) - 1);
}

}  // namespace

std::string GetSFENFields(const CBoard& b, bool countOnes) {
    std::string text;
    for (int y = 1; y <= 9; ++y) {
        if (y > 1) text += '/';
        int empty = 0;
        // Files run from 9 down to 1, so each rank is written in the order the SFEN board field
        // uses.
        for (int x = 9; x >= 1; --x) {
            const int sq = SquareIndex(x, y);
            if (b.m_Board[sq] == kEmpty) {
                ++empty;
                continue;
            }
            // Flushes the run of empty squares before a piece. A run is at most 9, so one digit is
            // enough.
            if (empty > 0) text += static_cast<char>('0' + empty);
            empty = 0;
            const uint8_t code = b.m_BoardInfo[sq];
            if (CodeNari(code)) text += '+';
            const char c = kLetter[CodeKind(code)];
            text += CodeOwner(code) ? static_cast<char>(c - 'A' + 'a') : c;
        }
        if (empty > 0) text += static_cast<char>('0' + empty);
    }
    text += b.m_nSide == 0 ? " b " : " w ";
    std::string hands;
    for (int side = 0; side < 2; ++side) {
        // Hands are written rook to pawn, side 0 in uppercase first and then side 1 in lowercase.
        // One bishop and two pawns of side 0 give "B2P", or "1B2P" with countOnes.
        for (int kind = kRook; kind <= kPawn; ++kind) {
            const int n = b.m_nMochigomaNum[side][kind];
            if (n == 0) continue;
            if (n > 1 || countOnes) hands += std::to_string(n);
            hands += side == 0 ? kLetter[kind] : static_cast<char>(kLetter[kind] - 'A' + 'a');
        }
    }
    text += hands.empty() ? "-" : hands;
    return text;
}

std::string GetStandardSFEN(const CBoard& b) {
    // SFEN move numbers start at 1, so a board with m_nTesuu 0 ends in " 1".
    return GetSFENFields(b, false) + Format(" %d", b.m_nTesuu + 1);
}

int ReadSFEN(CBoard& board, std::string_view text) {
    // The length limit applies to the raw text, before blanks and the "sfen " prefix are trimmed.
    if (text.size() > kMaxSFEN) return Fail("SFENが長すぎる\r\n");
    text = Trim(text);
    if (text.starts_with("sfen ") || text.starts_with("sfen\t")) text = Trim(text.substr(5));
    // kStartSFEN carries its own move number, so "startpos" yields four fields.
    if (text == "startpos") text = kStartSFEN;

    std::string_view field[4];
    size_t count = 0;
    // Board, side and hands are required and the move number is optional; a fifth field already
    // fails inside Fields.
    if (!Fields(text, field, count) || count < 3) return Fail("SFENの項目数が不正です\r\n");

    // Parsing happens on a fresh heap board, so any error leaves the caller's board unchanged.
    auto scratch = std::make_unique<CBoard>();
    CBoard& b = *scratch;
    b.m_nKomaNum = 0;
    b.m_nTesuu = 0;
    if (const char* error = ReadSFENBoard(b, field[0])) return Fail(error);
    if (field[1] == "b") {
        b.m_nSide = 0;
    } else if (field[1] == "w") {
        b.m_nSide = 1;
    } else {
        return Fail("SFENの手番が不正です\r\n");
    }
    if (const char* error = ReadSFENHands(b, field[2])) return Fail(error);
    if (count == 4) {
        const std::string_view n = field[3];
        // Nine digits at most keep the value below 10^9, within int range for std::stoi.
        if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string_view::npos) {
            return Fail("SFENの手数が不正です\r\n");
        }
        const int number = std::stoi(std::string(n));
        // Stored as the number of moves already made: "1" and "0" both give 0, and "25" gives 24.
        b.m_nTesuu = number > 0 ? number - 1 : 0;
    }
    // Returns 0 without writing an error line here.
    if (!b.SetupChecked()) return 0;
    b.m_bHirateStart =
        b.m_nSide == 0 && b.m_nHash == 0xEC732C7D17A3E5F5ull && b.m_nMochigomaPack == 0 ? 1 : 0;
    // Only a fully checked position is copied into the caller's board.
    board = b;
    return 1;
}

std::string GetUsiMove(const CSST& m) {
    // Pass is tested first, and resign needs a valid record. Other special records and invalid
    // ones give an empty string.
    if (m.IsPass()) return "pass";
    if (m.IsValid() && m.m_nStatus == kStatusResign) return "resign";
    if (!m.IsOrdinary()) return "";
    std::string text;
    if (m.IsDrop()) {
        // A drop always uses the uppercase letter, whichever side drops, as in "P*5e".
        text += kLetter[m.m_nSrcKind];
        text += '*';
    } else {
        AppendSquare(text, m.m_nSrcPos);
    }
    AppendSquare(text, m.m_nAfterPos);
    // Only this move's promotion is written, not m_bSrcNari of a piece that was already promoted.
    if (m.m_bAfterNari) text += '+';
    return text;
}

bool ReadUsiMove(CBoard& board, std::string_view text, CSST& move) {
    text = Trim(text);
    CSST m;
    // Only the side, the squares, the promotion flag and, for drops, the kind are set here; every
    // other field keeps its CSST default.
    m.m_nSrcOwner = static_cast<uint8_t>(board.m_nSide);
    if (text.size() == 4 && text[1] == '*') {
        const int kind = KindOfLetter(text[0]);
        const int to = UsiSquare(text[2], text[3]);
        // A drop needs an uppercase letter of a non-king kind, so "p*5e" and "K*5e" both fail.
        if (kind <= kKing || text[0] < 'A' || text[0] > 'Z' || to < 0) return false;
        m.m_nSrcKind = static_cast<uint8_t>(kind);
        m.m_nSrcPos = kInHand;
        m.m_nAfterPos = static_cast<uint8_t>(to);
    } else if (text.size() == 4 || (text.size() == 5 && text[4] == '+')) {
        const int from = UsiSquare(text[0], text[1]);
        const int to = UsiSquare(text[2], text[3]);
        if (from < 0 || to < 0) return false;
        m.m_nSrcPos = static_cast<uint8_t>(from);
        m.m_nAfterPos = static_cast<uint8_t>(to);
        m.m_bAfterNari = text.size() == 5 ? 1 : 0;
    } else {
        return false;
    }
    // The output record is written only when IsLegalMove accepts the candidate.
    if (!IsLegalMove(board, m)) return false;
    move = m;
    return true;
}

}  // namespace marovan
