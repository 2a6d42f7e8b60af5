/*
 * Builds debug texts about a position: hash and material check, progress, mate in one and free
 * captures per side, legal move count, evaluation breakdown, attack maps, and candidate move lists
 * from the staged generator. Each text works on a heap copy of the shown board, since
 * CalcProgress, RecalcKomaDoku and the Move/Undo trials write to it. The three transforms change a
 * copy and replace the board only when the result passes setup.
 */
#include "app/debugtexts.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "board/exchange.h"
#include "board/legalmoves.h"
#include "board/mate1.h"
#include "board/movegen.h"
#include "board/nodeanalysis.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "board/progress.h"
#include "eval/evaluate.h"
#include "eval/formchoice.h"
#include "eval/nodeknowledge.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Indexed by CalcProgress's result cast to int, which must therefore lie in 0..2.
const char* const kStageName[3] = {"序盤", "終盤", "中盤"};

// The moves the staged generator hands out with `restPoints` of depth, legal ones only.
// At the root no extension points are spent yet.
std::vector<CSST> StagedMoves(CBoard& board, int restPoints, const INodeKnowledge* knowledge = nullptr) {
    // Callers pass rest points in multiples of this unit of 15, e.g. 15 * 30 = 450.
    CSSTGenParam p;
    p.m_pKnowledge = knowledge;
    p.m_bInCheck = board.InCheck();
    p.m_nRestPoint = restPoints;
    p.m_nExtUnit = 15;
    CSSTGen gen(board, p);
    std::vector<CSST> moves;
    // Each move is tried and undone before the next Next call, which reads the board. It is kept
    // only when Move returns 0 and Oute(m_nSide) is 0 afterwards.
    for (CSST m = gen.Next(&board); m.IsValid(); m = gen.Next(&board)) {
        const CUndoInfo undo = board.SaveUndo();
        const bool captured = board.Move(m) != 0;
        const bool legal = !captured && board.Oute(board.m_nSide) == 0;
        board.Undo(undo, m);
        if (legal) moves.push_back(m);
    }
    return moves;
}

// On a failed setup check the board is left unchanged; composed positions pass the check.
bool SetUpAgain(CBoard& board, CBoard& changed) {
    if (!changed.SetupChecked(SetupRule::AllowComposed)) return false;
    changed.CommitMoves();
    board = changed;
    return true;
}

}  // namespace

std::string HashLine(const CBoard& board) {
    return Format("ハッシュ Hash:%llX  Pack:%u", static_cast<unsigned long long>(board.m_nHash),
                  static_cast<unsigned>(board.m_nMochigomaPack));
}

std::string BoardInfoText(const CBoard& shown) {
    auto board = std::make_unique<CBoard>(shown);
    std::string text = HashLine(*board) + "\r\n";
    // The incrementally kept material value is saved before recalculation; any difference is
    // flagged ★不一致.
    const int kept = board->m_nKomaDoku;
    board->RecalcKomaDoku();
    text += Format("駒得: %d (再計算 %d)%s\r\n", kept, board->m_nKomaDoku,
                   kept == board->m_nKomaDoku ? "" : " ★不一致");
    const int stage = static_cast<int>(CalcProgress(*board));
    text += Format("進行度: %d [%s]  手番: %s%s\r\n", board->m_nProgress, kStageName[stage],
                   board->m_nSide == 0 ? "先手" : "後手", board->InCheck() ? "  <王手>" : "");
    for (int side = 0; side < 2; ++side) {
        CSST mate;
        const char* who = side == 0 ? "先手" : "後手";
        // Both sides are checked for mate in one, whichever side is to move.
        text += Tsume1(*board, side, mate) ? Format("%s 1手詰: %s\r\n", who, GetString(mate).c_str())
                                           : Format("%s 1手詰: なし\r\n", who);
        // target stays -1 when BestCapture reports no piece; otherwise it indexes m_Koma.
        int target = -1;
        const int value = BestCapture(*board, side, &target);
        text += target >= 0 ? Format("%s タダ取り: %s 交換値:%d\r\n", who,
                                     GetKomaText(board->m_Koma[target]).c_str(), value)
                            : Format("%s タダ取り: なし\r\n", who);
    }
    text += Format("合法手数: %d\r\n", CountLegalMoves(*board));
    return text;
}

namespace {

// The context and the forms of a search on this board with 全戦型 for both sides.
struct CEngineEval {
    CEvalContext ctx;
    const CForm* form[2] = {nullptr, nullptr};
};

// Without forms both pointers stay null. With them, ChooseForm picks each side's form under
// kAnyForm, given a callback that always returns 0.
CEngineEval EngineEval(const CBoard& board, const CEngineEvalParts& parts) {
    CEngineEval e;
    e.ctx.m_pParam = parts.params;
    e.ctx.m_pOpening = parts.opening;
    if (parts.forms != nullptr) {
        for (int side = 0; side < 2; ++side)
            e.form[side] = ChooseForm(board, side, *parts.forms, kAnyForm, false, [] { return 0; });
    }
    return e;
}

}  // namespace

std::string BoardValueText(const CBoard& shown, const CEngineEvalParts& parts) {
    auto board = std::make_unique<CBoard>(shown);
    const int stage = static_cast<int>(CalcProgress(*board));
    std::string text = Format("進行度:%d [%s]\r\n", board->m_nProgress, kStageName[stage]);
    const CEngineEval e = EngineEval(*board, parts);
    // EvaluateBreakdown appends its lines to text and returns the score.
    const int score = EvaluateBreakdown(e.ctx, *board, e.form[0], e.form[1], text);
    return text + Format("盤面の価値 (先手から見て、全戦型): %d\r\n", score);
}

std::string KikiText(const CBoard& board, int side) {
    std::string text = side == 0 ? "先手利き表示 ##############################\r\n"
                                 : "後手利き表示 ##############################\r\n";
    text += DumpKiki(board, side, false);
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (k.m_nOwner != side || !k.OnBoard()) continue;
        text += Format("NO:%d ", id) + GetKomaText(k) + "\r\n" + DumpKomaKiki(board, id);
    }
    return text;
}

std::string CandidateMovesText(const CBoard& shown, const CEngineEvalParts& parts, bool byMoveScore) {
    auto board = std::make_unique<CBoard>(shown);
    CalcProgress(*board);
    const CEngineEval e = EngineEval(*board, parts);
    const CShogiParamManager* params = parts.params;
    // here is the shown position's evaluation, repeated on every row; after is each move's
    // position evaluated in turn.
    const int here = Evaluate(e.ctx, *board, e.form[0], e.form[1], false);
    // The node analysis as the generator makes it, with 全戦型 for both sides.
    const auto knowledge = params != nullptr ? std::make_unique<CEvalNodeKnowledge>(*params) : nullptr;
    auto analysis = std::make_unique<CNodeAnalysis>();
    analysis->Reset();
    MakeNodeAnalysis(*analysis, *board, nullptr, knowledge.get());
    std::string text = NodeAnalysisText(*analysis, *board, nullptr);
    std::vector<CSST> moves = StagedMoves(*board, 15 * 30, knowledge.get());
    // stable_sort keeps the generator's order among moves with equal scores.
    if (byMoveScore)
        std::stable_sort(moves.begin(), moves.end(),
                         [](const CSST& a, const CSST& b) { return a.m_nScore > b.m_nScore; });
    text += " 指し手  1手目評価  指手評価  盤面評価  減点\r\n---------------+--+----\r\n";
    for (size_t i = 0; i < moves.size(); ++i) {
        const CSST& m = moves[i];
        // A copy goes to IsOute, leaving the listed move as generated.
        CSST check = m;
        const bool oute = IsOute(*board, check);
        const CUndoInfo undo = board->SaveUndo();
        board->Move(m);
        const int after = Evaluate(e.ctx, *board, e.form[0], e.form[1], false);
        board->Undo(undo, m);
        text += Format("%3d: %s[%4d] [%4d] [%4d] [%3d] %s\r\n", static_cast<int>(i + 1), GetString(m).c_str(),
                       after, m.m_nScore, here, m.m_nDeductPoint, oute ? "王手" : "");
    }
    return text;
}

std::string MovesByDepthText(const CBoard& shown) {
    auto board = std::make_unique<CBoard>(shown);
    CalcProgress(*board);
    std::string text;
    // Five lists with rest points 15, 30, …, 75 and no knowledge; the printed nExtPoint is always
    // 0.
    for (int depth = 1; depth <= 5; ++depth) {
        const int rest = 15 * depth;
        const std::vector<CSST> moves = StagedMoves(*board, rest);
        text += "深さによる指し手表示   [nGenPhase, nScore, nDeductPoint]\r\n";
        for (size_t i = 0; i < moves.size(); ++i)
            text += Format("%d:%s[%d,%d,%d] ", static_cast<int>(i + 1), GetString(moves[i]).c_str(),
                           moves[i].m_nGenPhase, moves[i].m_nScore, moves[i].m_nDeductPoint);
        text += Format("\r\n深さ：%d  nExtPoint : %d  残りポイント：%d  指し手数:%d\r\n", depth, 0, rest,
                       static_cast<int>(moves.size()));
    }
    return text;
}

std::string MovesByPhaseText(const CBoard& shown) {
    auto board = std::make_unique<CBoard>(shown);
    CalcProgress(*board);
    std::string text =
        "■フェーズ毎の指し手表示（前のフェーズで生成された手は生成されない） [nScore, nDeductPoint]";
    // phase starts at -1 so the first move always opens a heading. A new heading follows each
    // change of m_nGenPhase in the generator's order.
    int phase = -1;
    int n = 0;
    for (const CSST& m : StagedMoves(*board, 15 * 30)) {
        if (m.m_nGenPhase != phase) {
            phase = m.m_nGenPhase;
            text += Format("\r\nフェーズ%d: ", phase);
        }
        text += Format("%d:%s[%d,%d] ", ++n, GetString(m).c_str(), m.m_nScore, m.m_nDeductPoint);
    }
    return text + "\r\n";
}

// Every piece changes owner, and board squares map (x, y) to (10 - x, 10 - y): 7-7 becomes 3-3,
// while 5-5 stays. Pieces off the board only change owner, and the side to move flips.
bool RotatePosition(CBoard& board) {
    auto changed = std::make_unique<CBoard>(board);
    for (int id = 0; id < changed->m_nKomaNum; ++id) {
        CKoma& k = changed->m_Koma[id];
        k.m_nOwner ^= 1;
        if (k.OnBoard())
            k.m_nPos = static_cast<uint8_t>(SquareIndex(10 - SquareX(k.m_nPos), 10 - SquareY(k.m_nPos)));
    }
    changed->m_nSide ^= 1;
    return SetUpAgain(board, *changed);
}

// Mirror performs and validates the change itself, so SetupChecked is not run here.
bool MirrorPosition(CBoard& board) {
    auto changed = std::make_unique<CBoard>(board);
    if (!changed->Mirror()) return false;
    changed->CommitMoves();
    board = *changed;
    return true;
}

// Only the side to move flips; a result the setup check rejects leaves the board as it was.
bool ChangeSideToMove(CBoard& board) {
    auto changed = std::make_unique<CBoard>(board);
    changed->m_nSide ^= 1;
    return SetUpAgain(board, *changed);
}

}  // namespace marovan
