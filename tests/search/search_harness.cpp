/*
 * Builds a search with small tables and an optional parameter set, and turns an SFEN plus USI
 * moves into the search root. It runs search bodies on a large-stack thread, resetting the shared
 * control first, so SetPosition comes before Run. LineEndsInMate replays a line and checks that it
 * ends in checkmate. TablesProveMate checks a forced mate from the mate tables alone: it tries
 * every defender reply, follows the stored attack move, recurses, and remembers positions already
 * proven along with their plies to mate.
 */
#include "search/search_harness.h"

#include <algorithm>
#include <map>
#include <utility>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "eval/param.h"
#include "platform/bigstackthread.h"

namespace marovan::test {

// Without parameters m_pParams stays null, and that null pointer is what CSearch receives.
SearchHarness::SearchHarness(bool withParams) {
    if (withParams) {
        m_pParams = std::make_unique<CShogiParamManager>(std::filesystem::path(MAROVAN_BINARY_DIR) / "Data");
        m_pParams->Load();
    }
    m_pSearch = std::make_unique<CSearch>(m_pParams.get());
    // The smallest budget the tables allow.
    m_pSearch->InitTables(16384, 1);
    m_pData = std::make_unique<CSearchData>();
    // The worker holds only pointers to the search, control and data, plus index 0, all owned by
    // the harness, so it must not outlive the harness.
    m_Worker = {m_pSearch.get(), &m_Control, m_pData.get(), 0};
}

SearchHarness::~SearchHarness() = default;

// Moves are read against a board that advances with each one, while start stays at the SFEN;
// SetRootPosition receives the start and the list. A bad SFEN or move returns false before
// SetRootPosition, so the previous root is kept.
bool SearchHarness::SetPosition(const std::string& sfen, const std::vector<std::string>& moves) {
    auto start = std::make_unique<CBoard>();
    if (ReadSFEN(*start, sfen) != 1) return false;
    start->CommitMoves();
    auto board = std::make_unique<CBoard>(*start);
    auto list = std::make_unique<CSSTList<CSearch::kMaxRecord>>();
    for (const std::string& text : moves) {
        CSST m;
        if (!ReadUsiMove(*board, text, m)) return false;
        list->Add(m);
        board->Move(m);
        board->CommitMoves();
    }
    if (!m_pSearch->SetRootPosition(*start, *list)) return false;
    m_pSearch->PrepareSearch(false);
    // The per-worker data is cleared and then takes a copy of the root board that PrepareSearch
    // left.
    m_pData->Clear();
    m_pData->m_Board = *m_pSearch->m_pRootBoard;
    return true;
}

// The control is reset inside each run, so limits or stop flags from an earlier body do not carry
// over; with measure set, the stack use is written to m_nStackUsed.
void SearchHarness::Run(const std::function<void()>& body, bool measure) {
    const bool ran = RunWithStack(
        kSearchStackBytes,
        [&] {
            m_Control.Reset();
            body();
        },
        measure ? &m_nStackUsed : nullptr);
    ASSERT_TRUE(ran);
}

::testing::AssertionResult LineEndsInMate(const CBoard& root, const std::vector<CSST>& line) {
    if (line.empty()) return ::testing::AssertionFailure() << "empty line";
    auto b = std::make_unique<CBoard>(root);
    std::string played;
    for (const CSST& m : line) {
        CSST check = m;
        // Only the copy goes to IsLegalMove, and the checked copy is what is played, so the
        // caller's line is untouched.
        if (!IsLegalMove(*b, check)) {
            return ::testing::AssertionFailure()
                   << "illegal move " << GetUsiMove(m) << " after [" << played << "]";
        }
        played += GetUsiMove(m) + " ";
        b->Move(check);
        b->CommitMoves();
    }
    // Mate means the side to move is in check and has no legal reply; both are required.
    if (!b->InCheck()) return ::testing::AssertionFailure() << "no check at the end of [" << played << "]";
    if (HasLegalMove(*b)) return ::testing::AssertionFailure() << "a reply remains after [" << played << "]";
    return ::testing::AssertionSuccess();
}

namespace {

struct CProofCheck {
    CSearch& search;
    int attacker;
    // Keyed by hash and hand pack, so the same board with other hands is proven separately.
    std::map<std::pair<uint64_t, uint32_t>, int> proven;  // defender positions shown mated, and plies left
    std::string error;

    // The attacker has just moved; the defender is to move. `left` receives the plies to the mate.
    bool DefenderMated(CBoard& b, int depth, std::string& path, int& left) {
        // The 64-ply cap ends the proof where stored attack moves would cycle or run on.
        if (depth > 64) {
            error = "proof deeper than 64 plies at [" + path + "]";
            return false;
        }
        if (!b.InCheck()) {
            error = "no check at [" + path + "]";
            return false;
        }
        const std::pair<uint64_t, uint32_t> key{b.m_nHash, b.m_nMochigomaPack};
        if (auto it = proven.find(key); it != proven.end()) {
            left = it->second;
            return true;
        }
        left = 0;
        CSSTList600 replies;
        GenerateLegalMoves(b, replies);
        // With no replies the loop is skipped and left stays 0: a check with no escape is mate
        // here. Each reply must lead to a cell whose score is a win for the attacker (30000 for
        // side 0, -30000 otherwise) and whose move is ordinary and legal. Example: reply, attack,
        // then no escape gives below 0 and left 2.
        for (const CSST& r : replies) {
            const CUndoInfo u1 = b.SaveUndo();
            b.Move(r);
            CCacheTsumeCell cell;
            CSST next;
            const size_t mark = path.size();
            path += GetUsiMove(r) + " ";
            bool ok = search.m_Tables.m_CacheTsumeOute.ProbeDominant(CCacheKey::Of(b), cell) &&
                      cell.m_nScore == (attacker == 0 ? 30000 : -30000) && cell.ToMove(b, next) &&
                      next.IsOrdinary();
            CSST legal = next;
            if (ok && !IsLegalMove(b, legal)) ok = false;
            if (!ok) {
                error = "no proven attack cell with a legal move at [" + path + "]";
            } else {
                path += GetUsiMove(legal) + " ";
                const CUndoInfo u2 = b.SaveUndo();
                b.Move(legal);
                int below = 0;
                ok = DefenderMated(b, depth + 2, path, below);
                left = std::max(left, below + 2);
                // The undos run in reverse order of the moves, so the board is exactly restored
                // before the next reply.
                b.Undo(u2, legal);
            }
            b.Undo(u1, r);
            // On failure the path is not trimmed, so the error text keeps the failing line.
            if (!ok) return false;
            path.resize(mark);
        }
        // A position is memoised only after all of its replies are proven.
        proven[key] = left;
        return true;
    }
};

}  // namespace

::testing::AssertionResult TablesProveMate(CSearch& search, const CBoard& root, const CSST& first,
                                           int* longest) {
    auto b = std::make_unique<CBoard>(root);
    CSST m = first;
    if (!IsLegalMove(*b, m)) return ::testing::AssertionFailure() << "first move illegal";
    // The attacker is the side to move at the root; this sets which sign of cell score counts as
    // proven.
    CProofCheck check{search, root.m_nSide, {}, {}};
    std::string path = GetUsiMove(m) + " ";
    b->Move(m);
    int left = 0;
    if (!check.DefenderMated(*b, 1, path, left)) return ::testing::AssertionFailure() << check.error;
    // Plus one counts the first attack move: a first move that mates outright gives left 0 and
    // longest 1.
    if (longest != nullptr) *longest = left + 1;
    return ::testing::AssertionSuccess();
}

}  // namespace marovan::test
