/*
 * Reads and writes KI2 records, whose moves carry no source square and no time, so each move has
 * to be rebuilt from its destination, its piece, its modifier words and the position. ReadKi2
 * walks the text line by line, feeding a CRecordBuilder. Header lines go to CKifHeaderReader, '*'
 * lines become comments and result lines are applied. Every other line is a run of moves, read one
 * at a time by ReadKi2Move against the builder's working board. WriteKi2 replays the record on a
 * copy of the start board, so each move is written against the position it was played from.
 * RecogniseKi2 accepts a text only when a full read into a scratch record succeeds.
 */
#include "records/ki2.h"

#include <memory>
#include <vector>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "records/recordcommon.h"
#include "records/recordline.h"

namespace marovan {

using namespace records;

namespace {

// Gives the side of the mark at pos and moves pos past it: 0 for ▲, 1 for either △ or ▽, and -1
// when there is no mark.
int EatMark(std::string_view s, size_t& pos) {
    if (Eat(s, pos, "▲")) return 0;
    if (Eat(s, pos, "△") || Eat(s, pos, "▽")) return 1;
    return -1;
}

// Works on a copy, so the caller's position never moves.
bool AtMark(std::string_view s, size_t pos) {
    size_t p = pos;
    return EatMark(s, p) >= 0;
}

// The banner our own writer puts first; not a comment of the record.
bool IsOwnBanner(std::string_view line) {
    return StartsWith(line, "* ----  Marovan V") && EndsWith(TrimRight(line), "棋譜ファイル  ----");
}

}  // namespace

// All reading is done on the copy p, and pos is stored only when the whole move reads and is
// legal.
bool ReadKi2Move(std::string_view s, size_t& pos, CBoard& board, const CSST* previous, CSST& move) {
    const int side = board.m_nSide;
    size_t p = pos;
    // The mark must belong to the board's side to move, so a wrong mark or a missing one fails the
    // move.
    if (EatMark(s, p) != side) return false;
    // A game-end word counts only when nothing but blanks follows it before the line end or the
    // next mark.
    if (EatEndWord(s, p, side, move)) {
        SkipBlanks(s, p);
        if (p < s.size() && !AtMark(s, p)) return false;
        pos = p;
        return true;
    }
    int to = 0;
    // 同 takes the destination of the previous move, and a full-width space may follow it. It fails
    // on the first move, or when the previous record is not an ordinary move.
    if (Eat(s, p, "同")) {
        Eat(s, p, "　");
        if (previous == nullptr || !previous->IsOrdinary()) return false;
        to = previous->m_nAfterPos;
    } else {
        to = EatSquare(s, p);
        if (to == 0) return false;
    }
    // A leading 成 turns an unpromoted name into its promoted piece (成銀). It is refused when the
    // name already means a promoted piece or the kind cannot promote.
    const bool promotedPrefix = Eat(s, p, "成");
    int kind = 0, nari = 0;
    if (!EatPieceName(s, p, kind, nari)) return false;
    if (promotedPrefix) {
        if (nari || !CanPromote(kind)) return false;
        nari = 1;
    }
    CSST want;
    want.m_nSrcOwner = static_cast<uint8_t>(side);
    want.m_nSrcKind = static_cast<uint8_t>(kind);
    want.m_bSrcNari = static_cast<uint8_t>(nari);
    want.m_nAfterPos = static_cast<uint8_t>(to);

    // The modifiers are read in a fixed order: 右, 左, 寄, 引, 上 or 行, 直, then 成 or 不成. A word out of
    // that order stays unread, and the blank check below then fails the move.
    bool drop = Eat(s, p, "打");
    bool right = false, left = false, yori = false, hiki = false, agaru = false, sugu = false,
         promote = false;
    if (!drop) {
        right = Eat(s, p, "右");
        left = Eat(s, p, "左");
        yori = Eat(s, p, "寄");
        hiki = Eat(s, p, "引");
        agaru = Eat(s, p, "上") || Eat(s, p, "行");
        sugu = Eat(s, p, "直");
        promote = Eat(s, p, "成");
        if (!promote) Eat(s, p, "不成");
    }
    SkipBlanks(s, p);
    if (p < s.size() && !AtMark(s, p)) return false;

    // Every piece that could reach the destination is collected, then narrowed by the modifiers.
    if (!drop) {
        // Pieces of that kind that attack the destination directly.
        const int ty = SquareY(to), tx = SquareX(to);
        // For 先手 (side 0), forward means coming from a larger rank number. For example, with the
        // destination on rank 6, a piece on rank 7 is forward (上) and a piece on rank 5 is
        // backward (引).
        auto forward = [&](int from) { return side == 0 ? SquareY(from) > ty : SquareY(from) < ty; };
        auto backward = [&](int from) { return side == 0 ? SquareY(from) < ty : SquareY(from) > ty; };
        std::vector<int> cand;
        for (int id = 0; id < board.m_nKomaNum; ++id) {
            const CKoma& k = board.m_Koma[id];
            // A candidate must match the move's owner, kind and promotion state exactly.
            // m_pKomaKiki[id][to] must be nonzero and below 128.
            if (!k.OnBoard() || k.m_nOwner != side || k.m_nKind != kind || k.m_bNari != nari) continue;
            const int v = board.m_pKomaKiki[id][to];
            if (v == 0 || v >= 128) continue;
            const int from = k.m_nPos;
            // 寄 keeps only pieces on the destination's rank. 直 keeps only a piece on the same file
            // that moves forward.
            if (yori && SquareY(from) != ty) continue;
            if (hiki && !backward(from)) continue;
            if (agaru && !forward(from)) continue;
            if (sugu && !(SquareX(from) == tx && forward(from))) continue;
            cand.push_back(from);
        }
        // 右 keeps the candidates with the greatest rightness and 左 those with the least. For
        // example, 先手 golds on files 5 and 3 have rightness -5 and -3, so 右 keeps file 3. For 後手
        // the same files give 5 and 3, so 右 keeps file 5. Candidates on the same file tie and all
        // remain.
        if (cand.size() > 1 && (right || left)) {
            // Right as the mover sees it: file 1 side for 先手, file 9 side for 後手.
            auto rightness = [&](int from) { return side == 0 ? -SquareX(from) : SquareX(from); };
            int best = rightness(cand[0]);
            for (int from : cand)
                best = right ? std::max(best, rightness(from)) : std::min(best, rightness(from));
            std::erase_if(cand, [&](int from) { return rightness(from) != best; });
        }
        if (cand.size() > 1) {
            // Words another writer left out can still be settled when only one of them may move.
            std::erase_if(cand, [&](int from) {
                CSST m = want;
                m.m_nSrcPos = static_cast<uint8_t>(from);
                // The promotion word just read takes part, so a candidate that cannot make the
                // move with that promotion drops out.
                m.m_bAfterNari = promote ? 1 : 0;
                return !IsLegalMove(board, m);
            });
        }
        // With exactly one candidate, that piece moves. With none and no modifier at all, the text
        // is read as a drop even without 打. A remaining ambiguity, or modifiers that match
        // nothing, fail the move.
        if (cand.size() == 1) {
            want.m_nSrcPos = static_cast<uint8_t>(cand[0]);
            want.m_bAfterNari = promote ? 1 : 0;
        } else if (cand.empty() && !(right || left || yori || hiki || agaru || sugu || promote)) {
            drop = true;
        } else {
            return false;
        }
    }
    // A drop can never be of a promoted piece or a king. Whether the piece is really in hand is
    // left to the legality check below.
    if (drop) {
        if (nari || kind == kKing) return false;
        want.m_nSrcPos = kInHand;
        want.m_bAfterNari = 0;
    }
    if (!IsLegalMove(board, want)) return false;
    move = want;
    pos = p;
    return true;
}

// Writes the banner, the header and the comments of the start position, then the moves six to a
// line, then the result line. The text stops at the first ordinary move that is not legal for the
// side to move, reporting it, or silently at the first invalid record. Game-end records are
// written like moves.
std::string WriteKi2(const CGameRecord& rec, bool withComments) {
    std::string text = Format("* ----  Marovan V%s 棋譜ファイル  ----\r\n", kRecordVersionText);
    text += KifHeaderText(rec, true);
    if (withComments) text += CommentLines(rec.m_Comments[0], "*");
    // The copy is advanced after every move, so GetKI2String always sees the position before the
    // move together with the previous move, which 同 and the modifiers need.
    auto work = std::make_unique<CBoard>(rec.m_StartBoard);
    CSST previous = CSST::Invalid();
    std::string line;
    int onLine = 0;
    const int n = rec.m_Moves.Size();
    for (int i = 0; i < n; ++i) {
        CSST m = rec.m_Moves[i];
        // A sealed move is written as a suspension. The record itself is untouched, because m is a
        // copy.
        if (m.m_nStatus == kStatusSealed) m.m_nStatus = kStatusSuspend;
        if (m.IsOrdinary()) {
            CSST check = m;
            if (m.m_nSrcOwner != work->m_nSide || !IsLegalMove(*work, check)) {
                OutputError(Format("棋譜の%d手目が局面に合わないため、以降は書き出しません\r\n", i + 1));
                break;
            }
        } else if (!m.IsValid()) {
            break;
        }
        line += GetKI2String(m, *work, previous, true);
        ++onLine;
        work->Move(m);
        work->CommitMoves();
        previous = m;
        // A move with its own comment ends the line, so the comment follows that move. For
        // example, with a comment on move 3, the lines hold moves 1 to 3, then the comment, then
        // moves 4 to 9.
        if (withComments && !rec.m_Comments[i + 1].empty()) {
            text += line + "\r\n";
            text += CommentLines(rec.m_Comments[i + 1], "*");
            line.clear();
            onLine = 0;
        } else if (onLine == 6) {
            text += line + "\r\n";
            line.clear();
            onLine = 0;
        }
    }
    if (!line.empty()) text += line + "\r\n";
    const std::string result = ResultLineText(rec, true);
    // The result line is written only when ResultLineText gives one.
    if (!result.empty()) text += result + "\r\n";
    return text;
}

// On a bad first move the read fails. On a later bad move the moves read so far are kept and the
// main line stops. Reading also ends at the first "変化：" line.
bool ReadKi2(std::string_view text, CGameRecord& rec) {
    CRecordBuilder b;
    CKifHeaderReader header(b, true);
    CRecordLineReader reader(text);
    std::string buffer;
    std::string_view line;
    bool begun = false;
    while (reader.ReadLine(line)) {
        if (StartsWith(line, "変化：")) break;
        if (!begun && !AtMark(line, 0)) {
            // Header keys end in "："; a line without one may use an ASCII colon instead.
            if (!Contains(line, "：") && line.find(':') != std::string_view::npos && line[0] != '*') {
                const size_t colon = line.find(':');
                buffer = std::string(line.substr(0, colon)) + "：" + std::string(line.substr(colon + 1));
                line = buffer;
            }
        }
        if (CKifHeaderReader::IsHeaderLine(line)) {
            if (!header.Handle(line)) return false;
            continue;
        }
        // Lines beginning with '&' are ignored.
        if (line[0] == '&') continue;
        if (line[0] == '*') {
            // The banner is dropped only before any move is read. Once reading has stopped,
            // comments are dropped too, since they would attach to the wrong move.
            if (b.Ply() == 0 && IsOwnBanner(line)) continue;
            if (!b.Stopped()) b.AddComment(line.substr(1));
            continue;
        }
        if (ParseResultLine(line, 0).m_bResult) {
            ApplyResultLine(b, line, true);
            continue;
        }
        // A line of moves.
        if (!header.FinishDiagram()) return false;
        begun = true;
        // Once the builder reports the moves closed, later move lines are skipped, while comment
        // and result lines are still handled.
        if (b.MovesClosed()) continue;
        size_t pos = 0;
        SkipBlanks(line, pos);
        while (pos < line.size() && !b.MovesClosed()) {
            // The pointer to the previous move is taken again for every move, because Add grows
            // the record it points into.
            const CSST* previous = b.Ply() > 0 ? &b.Rec().m_Moves[b.Ply() - 1] : nullptr;
            CSST move;
            if (!ReadKi2Move(line, pos, b.Work(), previous, move)) {
                OutputError("指し手エラー(KI2)：" + std::string(line.substr(pos)) + "\r\n");
                OutputError(GetBoardDiagram(b.Work(), false));
                if (b.Ply() == 0) return false;
                OutputError("  ⇒読めたところまではOK\r\n");
                // Later moves would be played from the wrong position: the main line ends here.
                b.Stop();
                break;
            }
            // When Add refuses a move, the rest of that line is not read.
            if (!b.Add(move, 0)) break;
        }
    }
    // If the line reader met an overlong line, the whole read fails.
    if (reader.TooLong()) return false;
    // Called again here, so a text with a header but no move lines still finishes its diagram.
    if (!header.FinishDiagram()) return false;
    // rec is written only on this success path.
    b.Commit(rec);
    return true;
}

bool RecogniseKi2(std::string_view text) {
    bool marker = false;
    CRecordLineReader reader(text);
    std::string_view line;
    while (!marker && reader.ReadLine(line)) marker = AtMark(line, 0);
    if (!marker) return false;
    auto scratch = NewGameRecord();
    return ReadKi2(text, *scratch);
}

}  // namespace marovan
