/*
 * Analyses the record move by move. Begin moves to the first or the shown position, and
 * AnalysePosition starts an engine search with the recorded move fixed. The engine's callback
 * tells the form, whose PositionDone event comes back through the queue to OnPositionDone. That
 * method writes the note, evaluation and comment of the move, steps one ply and repeats, and
 * Complete closes the run. Two counters drop events and results left from an ended run or an
 * earlier search. A recorded move the search did not score is scored by a second search of the
 * position after it.
 */
#include "app/kifanalysis.h"

#include <memory>

#include "app/benchmark.h"
#include "app/gameengine.h"
#include "app/gameui.h"
#include "app/marovandoc.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/progress.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/uiqueue.h"
#include "search/rootsearch.h"
#include "search/searchlimits.h"

namespace marovan {

namespace {

// A move is marked 悪手 when its loss exceeds the stage code plus 600, and 疑問 above the stage code
// plus 300: with stage 100, a loss of 750 is 悪手 and a loss of 500 is 疑問.
constexpr int kBadMoveLoss = 600;
constexpr int kDubiousMoveLoss = 300;

std::string RightTrimmed(std::string text) {
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '\t'))
        text.pop_back();
    return text;
}

}  // namespace

// Lines are split after each '\n' with the newline kept, and only those whose very first character
// is '#' go, so " #x" stays; "a\r\n#b\r\n" becomes "a\r\n", and a comment of only '#' lines
// becomes "" with no line break.
std::string WithoutAnalysisLines(const std::string& comment) {
    std::string kept;
    size_t pos = 0;
    while (pos < comment.size()) {
        size_t end = comment.find('\n', pos);
        end = end == std::string::npos ? comment.size() : end + 1;
        if (comment[pos] != '#') kept.append(comment, pos, end - pos);
        pos = end;
    }
    kept = RightTrimmed(std::move(kept));
    return kept.empty() ? kept : kept + "\r\n";
}

CAnalysisNote AnalysisNote(SearchOutcome outcome, const CSearchResult& r, const CSST& recorded, int side,
                           int stage, int legalMoves) {
    CAnalysisNote note;
    // u is the fixed-move score when the search gave one, otherwise the search's own score; the
    // line shown for the recorded move is the fixed line, or the move alone.
    const int u = r.m_bHaveFixedScore ? r.m_nFixedScore : r.m_nScore;
    const std::string recordedLine =
        LineText(r.m_FixedLine.empty() ? std::vector<CSST>{recorded} : r.m_FixedLine);
    // The cases are tried in this order: no move, every move loses, book move, only one move, then
    // the scored comparison.
    if (outcome == SearchOutcome::kNoMove) {
        note.m_Text = "### 手が無い";
        note.m_Mark = "手が無い";
        return note;
    }
    if (outcome == SearchOutcome::kAllLose) {
        note.m_Text = Format("#指し手[%d] ", u) + recordedLine;
        note.m_bRowChanged = true;
        note.m_RowEval = Format(" %6d", u);
        note.m_bScored = true;
        note.m_nScore = u;
        return note;
    }
    if (r.m_bBookMove) {
        // The book note names the move, so that a list read back from the record marks it again.
        note.m_Text = "#定跡手 " + LineText({recorded});
        note.m_bRowChanged = true;
        note.m_RowMarks = "        定";
        note.m_Mark = "定跡";
        return note;
    }
    if (r.m_bOnlyMove || legalMoves == 1) {
        note.m_Text = "#1手のみ";
        note.m_Mark = "1手のみ";
        return note;
    }
    const int v = r.m_nScore;
    // The loss is taken from the mover's side: for side 0 with v = 200 and u = -500 it is 700; for
    // side 1 the same numbers give -700 and no mark.
    const int loss = side == 0 ? v - u : u - v;
    std::string word, rowMark;
    if (loss > stage + kBadMoveLoss) {
        word = "悪手 ";
        rowMark = " 悪";
        note.m_Mark = "悪手";
    } else if (loss > stage + kDubiousMoveLoss) {
        word = "疑問 ";
        rowMark = " 疑";
        note.m_Mark = "疑問";
    }
    if (r.m_bMateFound) note.m_Text = "### 詰み\r\n";
    note.m_Text += Format("#指し手[%d] ", u) + word + recordedLine;
    if (!r.m_BestSST.SameMove(recorded))
        note.m_Text += Format("\r\n#推奨手[%d] ", v) + LineText(r.m_BestLine);
    note.m_bRowChanged = true;
    note.m_RowEval = Format(" %6d", u);
    note.m_RowMarks = rowMark;
    note.m_bScored = true;
    note.m_nScore = u;
    return note;
}

CKifAnalysis::CKifAnalysis(CMarovanDoc& doc, CMarovanView& view, const CViewServices& services,
                           std::function<int64_t()> nowMs)
    : m_Doc(doc),
      m_View(view),
      m_S(services),
      m_Form(services.scheduler, services.engine, services.settings, std::move(nowMs)) {
    // The dialog posts to the board window; an event of an ended analysis is dropped.
    m_Form.SetPoster([this](AnalysisEvent event, int param) {
        // The generation is read when the event is posted and compared again when the queue runs
        // it; End raises it, so events posted before then are dropped.
        const uint64_t generation = m_nGeneration;
        m_S.queue.post([this, event, param, generation] {
            if (generation == m_nGeneration) OnEvent(event, param);
        });
    });
    m_View.SetAnalysisEnder([this] { End(); });
}

CKifAnalysis::~CKifAnalysis() {
    // The ender is removed first, so the view can no longer call into this object.
    m_View.SetAnalysisEnder(nullptr);
    End();
}

bool CKifAnalysis::Running() const { return m_Doc.m_bAnalysing; }

void CKifAnalysis::OnEvent(AnalysisEvent event, int param) {
    switch (event) {
        case AnalysisEvent::Start:
            Begin(param != 0);
            break;
        case AnalysisEvent::PositionDone:
            if (Running()) OnPositionDone();
            break;
        case AnalysisEvent::Stopped:
            End();
            break;
        case AnalysisEvent::Closed:
            break;
    }
}

void CKifAnalysis::End() {
    ++m_nGeneration;
    ++m_nSearch;
    m_S.engine.Stop();
    m_Doc.m_bAnalysing = false;
    if (m_Form.Running()) m_Form.Finish();
}

void CKifAnalysis::Step(int step, bool storeComment) {
    const bool running = m_Doc.m_bAnalysing;
    // The flag is cleared only while the view steps, so that step does not end the analysis, and
    // it is restored afterwards.
    m_Doc.m_bAnalysing = false;
    m_View.ShowStep(step, storeComment);
    m_Doc.m_bAnalysing = running;
}

bool CKifAnalysis::RecordedMoveAt(int ply, CSST& move) const {
    // False past the last ply or the record's moves, or for an entry that is not an ordinary move;
    // the analysis stops there.
    if (ply >= m_Doc.LastPly() || ply >= m_Doc.MoveCount()) return false;
    move = m_Doc.Record().m_Moves[ply];
    return move.IsOrdinary();
}

void CKifAnalysis::Begin(bool fromCurrent) {
    if (Running()) return;
    // An empty record, or a position with no recorded move after it, finishes the form that Start
    // already marked as running.
    if (m_Doc.MoveCount() == 0) {
        m_S.ui.ShowMessage("棋譜が読み込まれていません");
        m_Form.Finish();
        return;
    }
    // The game stops; from the start the record goes back to its first position.
    Step(fromCurrent ? kNavStop : kNavFirst, true);
    CSST move;
    if (!RecordedMoveAt(m_Doc.CurrentPly(), move)) {
        m_S.ui.ShowMessage("最終局面です。解析対象がありません。");
        m_Form.Finish();
        return;
    }
    m_Doc.m_bAnalysing = true;
    AnalysePosition();
}

void CKifAnalysis::AnalysePosition() {
    const int ply = m_Doc.CurrentPly();
    const CSST recorded = m_Doc.Record().m_Moves[ply];
    Output(GetString(recorded) + "\r\n");
    m_bScoringReply = false;
    StartSearch(ply, recorded);
}

void CKifAnalysis::StartSearch(int plies, const CSST& fixed) {
    m_S.engine.Stop();
    m_Form.BeginPosition();
    CSearchRequest r;
    r.m_eRequest = RequestKind::kGame;
    r.m_pStart = std::make_shared<const CBoard>(m_Doc.StartBoard());
    for (int i = 0; i < plies; ++i) r.m_Moves.push_back(m_Doc.Record().m_Moves[i]);
    r.m_nLevel = m_Form.Level();
    r.m_bBook = fixed.IsValid();
    r.m_FixedSST = fixed;
    const uint64_t search = ++m_nSearch;
    // Only the newest search's callback is heeded; it hands the outcome to the form.
    const bool started = m_S.engine.Start(r, [this, search](SearchOutcome outcome) {
        if (search != m_nSearch) return;
        m_eOutcome = outcome;
        m_Form.OnFinishComputing();
    });
    if (!started) {
        OutputError("棋譜解析: 探索を開始できない\r\n");
        End();
    }
}

void CKifAnalysis::OnPositionDone() {
    const int ply = m_Doc.CurrentPly();
    const CSST recorded = m_Doc.Record().m_Moves[ply];
    auto board = std::make_unique<CBoard>(m_Doc.Board());
    const int stage = static_cast<int>(CalcProgress(*board));  // the stage code widens the margins
    CSearchResult r = m_S.engine.Result();
    SearchOutcome outcome = m_eOutcome;
    // Second pass: the saved result is restored, the reply search's best score becomes the
    // recorded move's fixed score, and its line becomes the recorded move followed by the ordinary
    // moves of the reply's best line.
    if (m_bScoringReply) {
        // The reply's best is what the recorded move is worth.
        m_bScoringReply = false;
        const CSearchResult reply = r;
        r = m_PositionResult;
        outcome = m_ePositionOutcome;
        r.m_bHaveFixedScore = true;
        r.m_nFixedScore = reply.m_nScore;
        r.m_FixedLine.assign(1, recorded);
        for (const CSST& m : reply.m_BestLine)
            if (m.IsOrdinary()) r.m_FixedLine.push_back(m);
    } else if (outcome == SearchOutcome::kMove && !r.m_bHaveFixedScore && !r.m_bBookMove && !r.m_bOnlyMove &&
               !r.m_BestSST.SameMove(recorded)) {
        // First pass, when the recorded move got no score and is not the best: the result waits
        // while the position after the recorded move is searched with no fixed move.
        Output("棋譜解析手は探索されなかったので、その応手の局面を探索する\r\n");
        m_PositionResult = r;
        m_ePositionOutcome = outcome;
        m_bScoringReply = true;
        StartSearch(ply + 1, CSST::Invalid());
        return;
    }
    const CAnalysisNote note =
        AnalysisNote(outcome, r, recorded, board->m_nSide, stage, CountLegalMoves(*board));

    // The row, evaluation and comment used are those of number ply + 1; the evaluation stored is
    // the best score, not the recorded move's.
    const int next = ply + 1;
    if (note.m_bRowChanged) m_View.SetRowNote(next, note.m_RowEval, note.m_RowMarks);
    m_Doc.SetEval(next, r.m_nScore);
    m_S.ui.GraphChanged();
    // The user's lines stay; the book's candidates (when the book was consulted) and the note follow.
    m_Doc.SetComment(next, WithoutAnalysisLines(m_Doc.Comment(next)) + r.m_BookNote + note.m_Text);
    if (m_OnMove) {
        CAnalysedMove a;
        a.m_nPly = next;
        a.m_Move = recorded;
        a.m_bScored = note.m_bScored;
        a.m_nScore = note.m_nScore;
        a.m_nBest = r.m_nScore;
        a.m_Mark = note.m_Mark;
        m_OnMove(a);
    }

    Step(1, false);
    CSST move;
    if (RecordedMoveAt(m_Doc.CurrentPly(), move)) {
        AnalysePosition();
        return;
    }
    Complete();
}

void CKifAnalysis::Complete() {
    // The benchmark runs after the last position; the closing line goes into the final position's
    // comment and the comment box.
    const int figure = RunZaBench(m_S.engine);
    const std::string closing =
        Format("#棋譜解析 Marovan v.%s(Win) Lv.%d %dコア zaベンチ:%d", CMarovanDoc::kVersion, m_Form.Level(),
               m_S.engine.ThreadCount(), figure);
    const int ply = m_Doc.CurrentPly();
    m_Doc.SetComment(ply, m_Doc.Comment(ply) + "\r\n" + closing);
    m_View.SetComment(m_Doc.Comment(ply));
    m_S.ui.GraphChanged();
    m_Form.Finish();
    m_Doc.m_bAnalysing = false;
    if (m_OnClosingLine) m_OnClosingLine(closing);
    m_S.ui.ShowMessage("棋譜解析が終了しました");
}

}  // namespace marovan
