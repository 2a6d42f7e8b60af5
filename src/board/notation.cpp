/*
 * Turns CSST move records into texts (the internal list text, the same with a side mark, KIF, KI2
 * and CSA) and reads the CSA and internal texts back into moves. The writers index status tables
 * by m_nStatus up to kStatusFoulLose; a higher status writes an error line and yields an empty
 * string. KI2 texts ask Ki2Words which other pieces of the same kind reach the destination on the
 * board before the move, so GetLineString plays the line on its own copy of the board. ReadCSAMove
 * checks syntax, side, piece and then legality in that order, while ReadMoveString only checks
 * that the board stays sound.
 */
#include "board/notation.h"

#include <algorithm>
#include <memory>

#include "board/legalmoves.h"
#include "board/movetemplate.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace marovan {

namespace {

// KI2 names, by promoted * 8 + kind (both kings are 玉).

// Nine CP932 bytes wide each, so that lists line up.
constexpr const char* kSpecialText[12] = {"",          "パス     ", "投了     ", "中断     ",
                                          "持将棋   ", "千日手   ", "詰み     ", "切れ負け ",
                                          "反則勝ち ", "入玉勝ち ", "引き分け ", "反則負け "};
// Words of the KIF and marked texts, by status.
constexpr const char* kSpecialWord[12] = {"",     "パス",     "投了",     "中断",     "持将棋",   "千日手",
                                          "詰み", "切れ負け", "反則勝ち", "入玉勝ち", "引き分け", "反則負け"};
// KI2 writes the declaration win and the draw as 持将棋.
constexpr const char* kKI2Word[12] = {"",     "パス",     "投了",     "中断",   "持将棋", "千日手",
                                      "詰み", "切れ負け", "反則勝ち", "持将棋", "持将棋", "反則負け"};
// Indexed like the other status tables. ReadCSAMove matches these words as prefixes from
// kStatusPass on, so the empty entry 0 is never tried.
constexpr const char* kCSAWord[12] = {"",         "%PASS",       "%TORYO",    "%CHUDAN",
                                      "%JISHOGI", "%SENNICHITE", "%TSUMI",    "%TIME_UP",
                                      "%ERROR",   "%KACHI",      "%HIKIWAKE", "%ILLEGAL_MOVE"};

// Owner 0 gets ▲ and any other owner gets △.
const char* SideMark(const CSST& move) { return move.m_nSrcOwner == 0 ? "▲" : "△"; }

// Uses the piece as it was before the move (m_bSrcNari), so a promoting silver still shows 銀 and
// the caller adds 成 itself. The & 15 keeps the index inside the 16-entry table.
const char* Letter(const CSST& move) {
    return kPieceLetter[MoveClass(move.m_bSrcNari, move.m_nSrcKind) & 15];
}

// "歩76-77" / "銀55-打" without the promotion mark.
std::string MoveBody(const CSST& move) {
    // The destination comes first and the source second: "歩76-77" goes to 76 from 77.
    const int x = SquareX(move.m_nAfterPos), y = SquareY(move.m_nAfterPos);
    if (move.IsDrop()) return Format("%s%d%d-打", Letter(move), x, y);
    return Format("%s%d%d-%d%d", Letter(move), x, y, SquareX(move.m_nSrcPos), SquareY(move.m_nSrcPos));
}

// --- KI2 relative words ---

enum Ki2Word : unsigned {
    kWordRight = 1,  // 右
    kWordLeft = 2,   // 左
    kWordYori = 4,   // 寄: sideways
    kWordHiki = 8,   // 引: back
    kWordUe = 16,    // 上: forward
    kWordSugu = 32,  // 直: straight forward from the destination's file
};

// The words in the order a KI2 reader takes them.
std::string Ki2WordText(unsigned words) {
    // The output order is fixed whatever order the bits were set in. For example, kWordUe |
    // kWordLeft gives "左上".
    std::string text;
    if (words & kWordRight) text += "右";
    if (words & kWordLeft) text += "左";
    if (words & kWordYori) text += "寄";
    if (words & kWordHiki) text += "引";
    if (words & kWordUe) text += "上";
    if (words & kWordSugu) text += "直";
    return text;
}

// Holds the mover and the destination, so every comparison is made from the mover's side of the
// board.
struct Ki2Geometry {
    int side;
    int dest;
    // Larger is further to the mover's left (file 9 is left for side 0, file 1 for side 1).
    int Left(int sq) const { return side == 0 ? SquareX(sq) : 10 - SquareX(sq); }
    // The movement word from sq to the destination: 上, 引 or 寄.
    unsigned Direction(int sq) const {
        // A smaller FarRow lies nearer the opponent, so a destination with a smaller FarRow than
        // the source means the piece moves forward.
        const int from = FarRow(side, sq), to = FarRow(side, dest);
        return to < from ? kWordUe : to > from ? kWordHiki : kWordYori;
    }
    // The piece must be on the destination's own file and moving forward. Sideways or backward
    // moves on that file never count as 直.
    bool Straight(int sq) const { return SquareX(sq) == SquareX(dest) && Direction(sq) == kWordUe; }
};

// The relative words of a board move: the first rule of the printed notation that applies. Pieces
// tied for the leftmost (or rightmost) file stand on one file and so move in different directions.
// Beside the destination's file the tie puts two candidates on that side, which adds the movement
// word that tells them apart; on its file the 上/引/直 rules have already decided.
unsigned Ki2Words(const CSST& move, const CBoard& b) {
    // Collects every square holding a piece of the mover with the same kind and promotion state
    // that directly reaches the destination, including the moving piece.
    const int side = move.m_nSrcOwner, dest = move.m_nAfterPos, from = move.m_nSrcPos;
    int cand[kMaxPieces];
    int count = 0;
    bool moverFound = false;
    // m_pKiki may count more attackers than the list holds, so the loop stops at kKikiListSize.
    const int attackers = b.m_pKiki[side][dest];
    for (int i = 0; i < attackers && i < CBoard::kKikiListSize; ++i) {
        const int id = b.m_pKikiKomaList[side][dest][i];
        const uint8_t kiki = b.m_pKomaKiki[id][dest];
        if (kiki == 0 || kiki >= 128) continue;  // backed attacks do not count
        const CKoma& k = b.m_Koma[id];
        // Only pieces with the same kind and the same promotion state share a KI2 name. A gold and
        // a promoted silver both reaching the square are told apart by their names and need no
        // words.
        if (!k.OnBoard() || k.m_nKind != move.m_nSrcKind || k.m_bNari != move.m_bSrcNari) continue;
        cand[count++] = k.m_nPos;
        moverFound |= k.m_nPos == from;
    }
    // Adds the mover if the attack lists missed it, so it is counted exactly once. With fewer than
    // two candidates the name alone is enough and no words are written.
    if (!moverFound && count < kMaxPieces) cand[count++] = from;
    if (count < 2) return 0;

    const Ki2Geometry g{side, dest};
    const unsigned dir = g.Direction(from);
    // sameRank counts the candidates that would move sideways and sameDir those moving the mover's
    // way. leftOfDest and rightOfDest count candidates on either side of the destination's file,
    // and maxLeft and minLeft mark the outermost files.
    int sameRank = 0, sameDir = 0, leftOfDest = 0, rightOfDest = 0, maxLeft = -100, minLeft = 100;
    for (int i = 0; i < count; ++i) {
        const int sq = cand[i];
        if (g.Direction(sq) == kWordYori) ++sameRank;
        if (g.Direction(sq) == dir) ++sameDir;
        if (g.Left(sq) > g.Left(dest)) ++leftOfDest;
        if (g.Left(sq) < g.Left(dest)) ++rightOfDest;
        maxLeft = std::max(maxLeft, g.Left(sq));
        minLeft = std::min(minLeft, g.Left(sq));
    }
    // Dragons and horses never take 直; their ties fall through to 左 or 右.
    const bool dragonOrHorse = move.m_bSrcNari && (move.m_nSrcKind == kRook || move.m_nSrcKind == kBishop);
    unsigned words = 0;
    // The rules are tried in order: a movement word that only one candidate uses, then 直, then 左
    // or 右. A tie that leaves two or more candidates on the chosen side also adds the movement
    // word.
    if (dir == kWordYori && sameRank == 1) {
        words = kWordYori;
    } else if (dir == kWordUe && sameDir == 1) {
        words = kWordUe;
    } else if (dir == kWordHiki && sameDir == 1) {
        words = kWordHiki;
    } else if (g.Straight(from) && !dragonOrHorse) {
        words = kWordSugu;
    } else if (g.Left(from) == maxLeft) {
        words = kWordLeft | (leftOfDest > 1 ? dir : 0);
    } else if (g.Left(from) == minLeft) {
        words = kWordRight | (rightOfDest > 1 ? dir : 0);
    }
    return words;
}

// --- reading ---

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool Digit19(char c) { return c >= '1' && c <= '9'; }

// A pawn drop that is refused only because it mates.
bool IsPawnDropMateMove(CBoard& b, const CSST& m) {
    const int side = m.m_nSrcOwner, to = m.m_nAfterPos;
    const CKoma* king = b.King(side ^ 1);
    if (king == nullptr || !king->OnBoard() || to + DirOffset(1, side) != king->m_nPos) return false;
    if (b.m_Board[to] != kEmpty || b.m_nFuFile[side][FileColumn(to)] || IsDeadEnd(side, kPawn, to))
        return false;
    const CSST drop = MakeDropMove(b, kPawn, to);
    const CUndoInfo u = b.SaveUndo();
    b.Move(drop);
    const bool mate = b.Oute(side ^ 1) == 0 && !HasLegalMove(b);
    b.Undo(u, drop);
    return mate;
}

}  // namespace

// Accepts nothing at all, or a comma with any text other than "T" after it. ",T12" sets 12
// seconds, while ",T" with no digits and ",T12x" are refused.
CsaReadResult ReadCSATrailer(std::string_view rest, int* seconds) {
    if (rest.empty()) return CsaReadResult::kOk;
    if (rest[0] != ',') return CsaReadResult::kBadTrailer;
    if (rest.size() < 2 || rest[1] != 'T') return CsaReadResult::kOk;
    size_t i = 2;
    long long value = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        value = value * 10 + (rest[i] - '0');
        // The cap is checked after each digit, so the long long never overflows and the later cast
        // to int stays in range.
        if (value > 100000000) return CsaReadResult::kBadTrailer;
        ++i;
    }
    // The digits must be followed by the end of the text or by another comma, such as
    // ",T12,comment".
    if (i == 2 || (i < rest.size() && rest[i] != ',')) return CsaReadResult::kBadTrailer;
    if (seconds) *seconds = static_cast<int>(value);
    return CsaReadResult::kOk;
}

// Board moves end with 成 or two blanks, which are as wide in CP932 as 成, so list columns line up.
// Special records other than pass return their nine-byte word without the score columns; pass and
// board moves get them.
std::string GetString(const CSST& move, bool withScore, bool withDeduct, bool withPhase) {
    std::string text;
    if (!move.IsValid()) {
        text = "無効     ";
    } else if (move.m_nStatus == kStatusMove) {
        text = MoveBody(move) + (move.m_bAfterNari ? "成" : "  ");
    } else if (move.m_nStatus <= kStatusFoulLose) {
        text = kSpecialText[move.m_nStatus];
        if (move.m_nStatus != kStatusPass) return text;
    } else {
        OutputError(Format("GetString:想定していないm_nStatus:%d\r\n", move.m_nStatus));
        return {};
    }
    // A move without a score shows "--" in the score column.
    if (withScore) text += move.m_nScore == kNoScore ? " ,--" : Format(" ,%2d", move.m_nScore);
    if (withDeduct) text += Format(" ,%d", move.m_nDeductPoint);
    if (withPhase) text += Format(" ,%d", move.m_nGenPhase);
    return text;
}

std::string GetMarkedString(const CSST& move) {
    std::string text = SideMark(move);
    if (!move.IsValid()) {
        text += "無効";
    } else if (move.m_nStatus == kStatusMove) {
        text += MoveBody(move);
        if (move.m_bAfterNari) text += "成";
    } else if (move.m_nStatus <= kStatusFoulLose) {
        // Game-ending records are not meant to reach here; their word keeps the text readable.
        text += kSpecialWord[move.m_nStatus];
    } else {
        OutputError(Format("GetString:想定していないm_nStatus:%d\r\n", move.m_nStatus));
        return {};
    }
    // The text always ends in one blank, so marked texts can be joined directly.
    return text + " ";
}

// Writes the full-width destination, the kPieceLetter name and 成, then 打 or the source in
// parentheses. The result is padded to 12 CP932 bytes.
std::string GetKIFString(const CSST& move) {
    std::string text;
    if (!move.IsValid()) {
        text = "無効";
    } else if (move.m_nStatus == kStatusMove) {
        const int to = move.m_nAfterPos;
        // Example: a pawn from 77 to 76 gives "７６歩", then "(77)".
        text = std::string(kFullWidthDigit[SquareX(to)]) + kFullWidthDigit[SquareY(to)] + Letter(move);
        if (move.m_bAfterNari) text += "成";
        text += move.IsDrop() ? std::string("打")
                              : Format("(%d%d)", SquareX(move.m_nSrcPos), SquareY(move.m_nSrcPos));
    } else if (move.m_nStatus <= kStatusFoulLose) {
        text = kSpecialWord[move.m_nStatus];
    } else {
        OutputError("GetKIFString:想定していないコード\r\n");
        return {};
    }
    return PadToWidth(text, 12);
}

// The name comes from the piece before the move, and 成 and 打 follow the relative words.
std::string GetKI2String(const CSST& move, const CBoard& board, const CSST& previous, bool pad) {
    std::string text = SideMark(move);
    if (!move.IsValid()) {
        text += "無効";
    } else if (move.m_nStatus == kStatusMove) {
        const int to = move.m_nAfterPos;
        const char* name = kKifPieceName[MoveClass(move.m_bSrcNari, move.m_nSrcKind) & 15];
        // 同 is written when the previous move was an ordinary move that landed on the same square.
        if (previous.IsOrdinary() && previous.m_nAfterPos == to) {
            text += "同";
            if (cp932Width(name) == 2) text += "　";
        } else {
            // The file is written as a full-width digit and the rank as a kanji numeral, so 76
            // becomes "７六".
            text += std::string(kFullWidthDigit[SquareX(to)]) + kKanjiNumeral[SquareY(to)];
        }
        text += name;
        // Relative words only apply to board moves. Drops get 打 instead, whether or not a board
        // piece could also reach the square.
        if (!move.IsDrop()) text += Ki2WordText(Ki2Words(move, board));
        if (move.m_bAfterNari) text += "成";
        if (move.IsDrop()) text += "打";
    } else if (move.m_nStatus <= kStatusFoulLose) {
        text += kKI2Word[move.m_nStatus];
    } else {
        OutputError("GetKI2String:想定していないコード\r\n");
        return {};
    }
    // With pad the text is filled to 12 bytes with no trailing blank; without it one blank ends
    // the text.
    return pad ? PadToWidth(text, 12) : text + " ";
}

std::string GetLineString(const CSSTBase& moves, const CBoard& board, const CSST& previous) {
    // The copy lets each move be written against its own position and be played on without
    // touching the caller's board.
    auto work = std::make_unique<CBoard>(board);
    std::string text;
    CSST last = previous;
    for (const CSST& m : moves) {
        text += GetKI2String(m, *work, last, false);
        text += " ";
        // A line stops at anything the board cannot go on from.
        if (!m.IsValid() || work->Move(m) != 0) break;
        // Only moves that were played become the reference for 同 on the next move.
        last = m;
    }
    return text;
}

// A sign for the owner, the source (or "00" for a drop), the destination, then the name after the
// move. A rook promoting from 28 to 22 gives "+2822RY".
std::string GetCSA(const CSST& move) {
    if (move.IsValid() && move.m_nStatus == kStatusMove) {
        const int to = move.m_nAfterPos;
        const std::string from = move.IsDrop()
                                     ? std::string("00")
                                     : Format("%d%d", SquareX(move.m_nSrcPos), SquareY(move.m_nSrcPos));
        return Format("%s%s%d%d%s", move.m_nSrcOwner == 0 ? "+" : "-", from.c_str(), SquareX(to), SquareY(to),
                      kCsaPieceName[MoveClass(move.NariAfter(), move.m_nSrcKind) & 15]);
    }
    // Invalid records and statuses beyond kStatusFoulLose fall through to the error line and an
    // empty result.
    if (move.IsValid() && move.m_nStatus <= kStatusFoulLose) return kCSAWord[move.m_nStatus];
    OutputError("GetCSA:想定していないコード\r\n");
    return {};
}

const char* CsaReadResultText(CsaReadResult result) {
    switch (result) {
        case CsaReadResult::kOk:
            return "OK";
        case CsaReadResult::kBadSign:
            return "先頭が+、-、%のどれでもない";
        case CsaReadResult::kTooShort:
            return "指し手が短すぎる";
        case CsaReadResult::kBadPieceName:
            return "駒名が不正";
        case CsaReadResult::kBadSquare:
            return "升目が不正";
        case CsaReadResult::kWrongSide:
            return "手番が違う";
        case CsaReadResult::kNoPiece:
            return "移動元に自分の駒が無い";
        case CsaReadResult::kNotInHand:
            return "その駒は持ち駒に無い";
        case CsaReadResult::kNameMismatch:
            return "駒名が移動元の駒と合わない";
        case CsaReadResult::kIllegal:
            return "指せない手";
        case CsaReadResult::kPawnDropMate:
            return "打ち歩詰め";
        case CsaReadResult::kBadTrailer:
            return "指し手の後ろが不正";
        case CsaReadResult::kBadKeyword:
            return "不明な%コマンド";
    }
    // Reached only for a value outside the named enumerators.
    return "";
}

// The move is set to invalid and *seconds to 0 first, so every refusal leaves them that way.
CsaReadResult ReadCSAMove(std::string_view text, CBoard& board, CSST& move, int* seconds) {
    move = CSST::Invalid();
    if (seconds) *seconds = 0;
    // Trailing CR, LF and blanks from line-based input are dropped before any check.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty()) return CsaReadResult::kBadSign;
    const int side = board.m_nSide;

    if (text[0] == '%') {
        // Keywords are tried in status order, and the first one that ends exactly where the text
        // ends or before a comma wins.
        for (int status = kStatusPass; status <= kStatusFoulLose; ++status) {
            const std::string_view word = kCSAWord[status];
            if (!StartsWith(text, word)) continue;
            const std::string_view rest = text.substr(word.size());
            if (!rest.empty() && rest[0] != ',') continue;  // a longer word, e.g. "%TORYOX"
            const CsaReadResult r = ReadCSATrailer(rest, seconds);
            if (r != CsaReadResult::kOk) return r;
            // Pass and the other records are made for the side to move, whatever the text says.
            move = status == kStatusPass ? CSST::Pass(side)
                                         : CSST::Special(side, static_cast<SSTStatus>(status));
            return CsaReadResult::kOk;
        }
        return CsaReadResult::kBadKeyword;
    }
    if (text[0] != '+' && text[0] != '-') return CsaReadResult::kBadSign;
    // Seven bytes are needed: the sign, two source digits, two destination digits and a two-letter
    // name.
    if (text.size() < 7) return CsaReadResult::kTooShort;
    const int owner = text[0] == '-' ? 1 : 0;

    int name = -1;
    for (int i = 0; i < 16; ++i) {
        // "--" entries are skipped, so "--" is never accepted as a name.
        if (kCsaPieceName[i][0] != '-' && text.substr(5, 2) == kCsaPieceName[i]) name = i;
    }
    if (name < 0) return CsaReadResult::kBadPieceName;
    // A source of "00" marks a drop. The destination digits are still checked for 1..9.
    const bool drop = text[1] == '0' && text[2] == '0';
    if ((!drop && (!Digit19(text[1]) || !Digit19(text[2]))) || !Digit19(text[3]) || !Digit19(text[4])) {
        return CsaReadResult::kBadSquare;
    }
    int sec = 0;
    // The trailer is read into a local and stored only after the whole move succeeds. A bad
    // trailer is reported before the side is checked.
    const CsaReadResult trailer = ReadCSATrailer(text.substr(7), &sec);
    if (trailer != CsaReadResult::kOk) return trailer;
    if (owner != side) return CsaReadResult::kWrongSide;

    const int to = SquareIndex(text[3] - '0', text[4] - '0');
    CSST m;
    if (drop) {
        // Names at index 8 and above are promoted pieces, which cannot be dropped, and the king is
        // never in hand.
        if (name >= 8 || name == kKing || board.m_nMochigomaNum[side][name] == 0)
            return CsaReadResult::kNotInHand;
        m = MakeDropMove(board, name, to);
    } else {
        const int from = SquareIndex(text[1] - '0', text[2] - '0');
        const int id = board.m_Board[from];
        if (id == kEmpty || id == kOffBoard || board.m_Koma[id].m_nOwner != side)
            return CsaReadResult::kNoPiece;
        const CKoma& k = board.m_Koma[id];
        // The name is the piece after the move: a promoted piece keeps its promoted name.
        bool promote = false;
        // Example: a silver named "NG" is a promoting move, and a promoted silver named "NG" keeps
        // its state. A promoted silver named "GI" is a mismatch.
        if (name == MoveClass(1, k.m_nKind)) {
            promote = !k.m_bNari;
        } else if (name != k.m_nKind || k.m_bNari) {
            return CsaReadResult::kNameMismatch;
        }
        m = MakeBoardMove(board, from, to, promote);
    }
    if (!IsLegalMove(board, m)) {
        // Only the refusal of a pawn drop is examined further, to report the mate case apart from
        // other illegal moves.
        if (drop && name == kPawn && IsPawnDropMateMove(board, m)) return CsaReadResult::kPawnDropMate;
        return CsaReadResult::kIllegal;
    }
    move = m;
    if (seconds) *seconds = sec;
    return CsaReadResult::kOk;
}

bool ReadMoveString(std::string_view text, const CBoard& board, CSST& move) {
    move = CSST::Invalid();
    auto fail = [&]() {
        OutputError("指し手が不正:" + std::string(text) + "\r\n");
        return false;
    };
    const int side = board.m_nSide;
    // "パス" is taken as pass whatever follows it.
    if (StartsWith(text, "パス")) {
        move = CSST::Pass(side);
        return true;
    }
    int cls = -1;
    // The first matching letter in table order wins, so 金 always reads as the unpromoted gold at
    // index 3.
    for (int i = 0; i < 16 && cls < 0; ++i) {
        if (StartsWith(text, kPieceLetter[i])) cls = i;
    }
    if (cls < 0) return fail();
    std::string_view rest = text.substr(std::string_view(kPieceLetter[cls]).size());
    // The destination must be two digits 1..9 followed by "-".
    if (rest.size() < 3 || !Digit19(rest[0]) || !Digit19(rest[1]) || rest[2] != '-') return fail();
    const int to = SquareIndex(rest[0] - '0', rest[1] - '0');
    rest.remove_prefix(3);
    int from = kInHand;
    if (StartsWith(rest, "打")) {
        rest.remove_prefix(std::string_view("打").size());
    } else if (rest.size() >= 2 && Digit19(rest[0]) && Digit19(rest[1])) {
        from = SquareIndex(rest[0] - '0', rest[1] - '0');
        rest.remove_prefix(2);
    } else {
        return fail();
    }
    // 成 is optional. After it only the end of the text or a blank may follow, so GetString's
    // padding reads back.
    const bool promote = StartsWith(rest, "成");
    if (promote) rest.remove_prefix(std::string_view("成").size());
    if (!rest.empty() && rest[0] != ' ') return fail();

    // The table index encodes promoted * 8 + kind, as the tables in notation.h state.
    const int kind = cls & 7;
    const bool nari = cls >= 8;
    const uint8_t target = board.m_Board[to];
    const bool ownTarget = target != kEmpty && board.m_Koma[target].m_nOwner == side;
    if (from == kInHand) {
        // Only what keeps the board sound: a piece in hand, a free square, no second pawn on a file.
        if (nari || promote || kind == kKing || board.m_nMochigomaNum[side][kind] == 0 || target != kEmpty)
            return fail();
        // A drop on a square the piece could never leave is refused, and so is a second unpromoted
        // pawn on a file.
        if (IsDeadEnd(side, kind, to) || (kind == kPawn && board.m_nFuFile[side][FileColumn(to)]))
            return fail();
        move = MakeDropMove(board, kind, to);
        return true;
    }
    const uint8_t id = board.m_Board[from];
    // The source must hold a piece, differ from the destination, and not be the target of a
    // capture of one's own piece.
    if (id == kEmpty || from == to || ownTarget) return fail();
    const CKoma& k = board.m_Koma[id];
    if (k.m_nOwner != side || k.m_nKind != kind || k.m_bNari != nari) return fail();
    // Capturing a king would corrupt the board, so it is refused here even without a full legality
    // test.
    if (target != kEmpty && board.m_Koma[target].m_nKind == kKing) return fail();
    // Promotion needs an unpromoted kind that can promote, with the source or the destination
    // inside the mover's zone.
    if (promote && (nari || !CanPromote(kind) || !(InZone(side, from) || InZone(side, to)))) return fail();
    move = MakeBoardMove(board, from, to, promote);
    return true;
}

}  // namespace marovan
