#pragma once
// The game-record analysis, the board window's side: from the start (or the shown position) every
// recorded move is searched as the fixed move and compared with the best move. Each result becomes
// a note in the comment of that move (the earlier "#" lines of the comment go, the user's lines
// stay), the move-list row's evaluation and mark, and the graph's value; at the end the benchmark
// runs and the closing line goes into the last comment. The dialog's model drives it through its
// events; a command that changes the record or uses the engine ends it first, as 停止 does.
#include <cstdint>
#include <functional>
#include <string>

#include "app/kifanalysisform.h"
#include "app/marovanview.h"
#include "board/sst.h"
#include "search/searchresult.h"

namespace marovan {

class CMarovanDoc;

// One analysed move, for the command line.
struct CAnalysedMove {
    int m_nPly = 0;  // the move's number
    CSST m_Move;
    bool m_bScored = false;  // u and v were searched
    int m_nScore = 0;        // u: the recorded move
    int m_nBest = 0;         // v: the best move
    std::string m_Mark;      // 悪手, 疑問, 定跡, 1手のみ, 手が無い; empty for none
};

// The note of one search result: the comment text, the row's evaluation and marks, the mark word.
struct CAnalysisNote {
    std::string m_Text;
    bool m_bRowChanged = false;
    std::string m_RowEval;
    std::string m_RowMarks;
    std::string m_Mark;
    bool m_bScored = false;
    int m_nScore = 0;
};

// The note for the recorded move `recorded` searched in `board` (Black's or White's turn) with
// outcome and result; `stage` is the stage code of the position.
CAnalysisNote AnalysisNote(SearchOutcome outcome, const CSearchResult& result, const CSST& recorded, int side,
                           int stage, int legalMoves);
// The comment with every line that begins with "#" dropped; what remains right-trimmed with "\r\n".
std::string WithoutAnalysisLines(const std::string& comment);

class CKifAnalysis {
public:
    CKifAnalysis(CMarovanDoc& doc, CMarovanView& view, const CViewServices& services,
                 std::function<int64_t()> nowMs);
    ~CKifAnalysis();
    CKifAnalysis(const CKifAnalysis&) = delete;
    CKifAnalysis& operator=(const CKifAnalysis&) = delete;

    CKifAnalysisForm& Form() { return m_Form; }
    // The dialog's events (the board window's WM_USER+14).
    void OnEvent(AnalysisEvent event, int param);
    // Ends a running analysis as 停止 does: the search stops, a result on its way is dropped.
    void End();
    bool Running() const;

    // Called for every analysed move, and with the closing line at the end.
    std::function<void(const CAnalysedMove&)> m_OnMove;
    std::function<void(const std::string&)> m_OnClosingLine;

private:
    void Begin(bool fromCurrent);
    bool RecordedMoveAt(int ply, CSST& move) const;
    void AnalysePosition();
    // Searches the current position after `plies` moves of the record; `fixed` is the recorded move
    // to score, or invalid.
    void StartSearch(int plies, const CSST& fixed);
    void OnPositionDone();
    void Complete();
    // A navigation step of the analysis itself, which must not end it.
    void Step(int step, bool storeComment);

    CMarovanDoc& m_Doc;
    CMarovanView& m_View;
    CViewServices m_S;
    CKifAnalysisForm m_Form;
    uint64_t m_nGeneration = 0;  // events posted before the analysis ended are late
    uint64_t m_nSearch = 0;      // so are results of an earlier search
    SearchOutcome m_eOutcome = SearchOutcome::kMove;
    // A recorded move the root search left out (a bishop that does not promote, say) is scored by a
    // search of the reply's position; the position's own result waits here meanwhile.
    bool m_bScoringReply = false;
    CSearchResult m_PositionResult;
    SearchOutcome m_ePositionOutcome = SearchOutcome::kMove;
};

}  // namespace marovan
