#pragma once
// Move generation for the search: the board-level generators under the promotion policy and the
// drop rules, the tests the phases need, and CSSTGen, which hands a node its moves one at a time in
// phases, best-looking first, generating lazily so that an early cut-off costs no further work.
//
// The board-level generators work for the side to move and append to a CSSTBase. Board moves follow
// the promotion policy (rook, bishop and pawn only promote where they can; knight and lance only
// promote onto the last two ranks; silver, and knight and lance elsewhere, give both moves, the
// non-promoting first). They do not test pins: the legality marking or the search's own test after
// making a move does. Moves from outside the search go through legalmoves.h instead.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/nodeanalysis.h"

namespace marovan {

struct CForm;
class CHistoryTable;
struct CCacheCell;
class CCacheSST;
class CSSTKillerMoves;

// --- board-level generators -------------------------------------------------------------------

// Every direct attacker (no backed attack) moving to sq when it is empty or the opponent's; the king
// only where the opponent does not attack.
void GenMovesTo(const CBoard& board, int sq, CSSTBase& out, bool withKing = true);
// Drops of each kind in hand on sq, drop rules applied.
void GenDropsOn(CBoard& board, int sq, CSSTBase& out);
// Every move of one piece (every drop for a piece in hand); with inCheck each move must pass the
// in-check filter.
void GenPieceMoves(CBoard& board, int id, CSSTBase& out, bool inCheck = false);
// The moves of every board piece of the side, then the drops of the last piece of each kind in hand.
void GenAllMoves(CBoard& board, CSSTBase& out, bool inCheck = false);
void GenAllBoardMoves(CBoard& board, CSSTBase& out);
// Every drop on empty squares; selective: only squares the opponent does not attack or the side
// attacks; inCheck: the in-check filter.
void GenAllDrops(CBoard& board, CSSTBase& out, bool selective, bool inCheck = false);
// The replies to a check: captures of a single checker, interpositions on the line of a single
// sliding checker (selective: only squares the side attacks twice), legality marking, king moves and
// interposing drops (selective: only where the side attacks). Unselective: every legal reply.
void GenEvasions(CBoard& board, CSSTBase& out, bool selective);
// Every promoting move; selective: only to squares the opponent does not attack or the side attacks
// at least twice.
void GenPromotions(const CBoard& board, CSSTBase& out, bool selective);
// Drops from which the dropped piece attacks `target` (the enemy king for checking drops); safe:
// only on squares the opponent does not attack.
void GenAttackingDrops(CBoard& board, int target, CSSTBase& out, bool safe);
void GenCheckDrops(CBoard& board, CSSTBase& out, bool safe = false);
// Moves onto the squares round the enemy king, its knight squares and its open lines (with
// majority: only squares the side attacks more often than the opponent). Not all of them check.
void GenCheckCandidates(const CBoard& board, CSSTBase& out, bool majority);
// Every move of a piece standing first on a line from the enemy king with a friendly slider of that
// line right behind it. Not all of them check.
void GenDiscoveredCheckCandidates(CBoard& board, CSSTBase& out);
// For the king, golds and unpromoted silvers in the side's own four ranks: the safe single step to the
// square the strategy form values most, when it values it above the current one.
void GenPositionTableMoves(const CBoard& board, const CForm* form, CSSTBase& out);
// Every legal move the search's generators offer (the promotion policy applied): the evasions in
// check, otherwise all moves with the illegal ones removed.
void GenerateSearchMoves(CBoard& board, CSSTBase& out);

// --- tests ----------------------------------------------------------------------------------------

// The move gives check; `discovered` (may be null) tells that the check comes from a slider behind.
// A pawn drop that would mate is not counted as a check.
bool IsOute(CBoard& board, const CSST& move, bool* discovered = nullptr);
// A stored move (killer, table move) can be played in this position, pins aside. Fills in the capture
// from the board and makes a drop take the last piece of its kind in hand.
bool IsValidInPosition(const CBoard& board, CSST& move);
// A pawn drop that mates (打ち歩詰め).
bool IsUchifuzume(CBoard& board, const CSST& move);
// The move checks and the opponent has no legal reply (or the move takes the king).
bool NoEvasionAfter(CBoard& board, const CSST& move);
// The mover is in check: a king move off the checker's line, a capture of a checker, or a
// supported interposition.
bool PassesInCheckFilter(const CBoard& board, const CSST& move);

// --- the handed-out set ---------------------------------------------------------------------------

// One bit per (KomaID, destination, promotion) and one for the pass.
class CSSTUniq {
public:
    static constexpr int kBits = 6480;

    void Clear();
    // Marks the move; true when it was not marked before.
    bool Set(const CSST& move);
    bool isSet(const CSST& move) const;

private:
    uint64_t m_Bits[(kBits + 63) / 64] = {};
    bool m_bPass = false;
};

// --- the staged generator -------------------------------------------------------------------------

enum class GenMode {
    kNormal = 0,     // normal search
    kTsumeUke = 1,   // mate search, defender
    kTsumeOute = 2,  // mate search, attacker
};

// The phases of the normal generator, run in the order of their numbers; the numbers between hand
// out nothing. A move carries its phase's number in m_nGenPhase, which the logs and `marovan-cli
// order` print.
enum class MovePhase {
    kHashMove = 0,
    kKillers = 1,
    kBestCapture = 2,  // the capture of the most valuable piece
    kRecapture = 3,    // onto the square of the opponent's last move
    kPass = 4,
    kCounterMove = 5,
    kCounterMove2 = 6,
    kChecks = 7,  // checks among the check candidates
    kCheckDrops = 8,
    kThreatAnswers = 9,
    kFollowUpCaptures = 11,
    kCaptures = 12,
    kPromotions = 13,
    kDiscoveredChecks = 15,
    kEscapes = 17,
    kFormMoves = 20,  // toward the strategy form's squares
    kDefensiveDrops = 26,
    kThreatTargetMoves = 27,  // moves of the piece the opponent threatens
    kKingMoves = 28,
    kBoardMoves = 30,  // every board move
    kDrops = 31,       // every drop
};

// The phases of the generator in check that hand out moves; the moves carry 100 + the phase.
enum class EvasionPhase { kHashMove = 0, kEvasions = 4 };
inline constexpr int kEvasionPhaseCode = 100;
// The moves of a stored list carry 200 + the phase (0 the hash move, 1 the list).
inline constexpr int kStoredListPhaseCode = 200;

// What a node hands its generator. Every pointer may be null.
struct CSSTGenParam {
    bool m_bInCheck = false;
    int m_nPly = 0;
    int m_nRestPoint = 0;                      // R: remaining depth points
    int m_nExtPoint = 0;                       // E: extension points already spent
    int m_nExtUnit = 1;                        // U: points of one extension ply
    const CSST* m_pLastSST = nullptr;          // the move that led here
    const CSST* m_pLastLastSST = nullptr;      // the move before it
    const CCacheCell* m_pCacheCell = nullptr;  // the position's table cell (its move is the hash move)
    const CSSTKillerMoves* m_pKillers = nullptr;
    const CForm* m_pForm[2] = {nullptr, nullptr};  // both sides' strategy forms
    const CHistoryTable* m_pHistory = nullptr;
    const INodeKnowledge* m_pKnowledge = nullptr;  // king safety and castle scores for the node analysis
    int m_nHistoryCount = 0;                       // updates of the history at this ply (0 is taken as 1)
    uint32_t m_nCounterMove[2] = {0, 0};           // packed counter-moves (CCacheSSTCell), 0 for none
    bool m_bThreat = false;
    bool m_bInheritedThreat = false;
    bool m_bPV = false;
    bool m_bFirstRootMove = false;
    CCacheSST* m_pCacheSST = nullptr;     // the move-list store of a stored list
    uint32_t m_nListStart = 0xFFFFFFFFu;  // stored list; 0xFFFFFFFF for none
    int m_nListCount = 0;
    bool m_bPassAllowed = false;
    GenMode m_eMode = GenMode::kNormal;
    const CSST* m_pRefSST = nullptr;  // the mate search's reference move
    int m_nLevel = 0;                 // engine level, 0 unknown
    bool m_bFixedRootMove = false;    // a root move was fixed in advance
};

class CSSTGen {
public:
    static constexpr int kLastNormalPhase = static_cast<int>(MovePhase::kDrops);
    static constexpr int kLastEvasionPhase = 8;
    static constexpr int kNoCut = -30000;

    CSSTGen(CBoard& board, const CSSTGenParam& param);
    CSSTGen(const CSSTGen&) = delete;
    CSSTGen& operator=(const CSSTGen&) = delete;

    // The next move (with m_nGenPhase, m_nScore, m_nDeductPoint), or the invalid record when the
    // phases are exhausted. The board must be in the node's position.
    CSST Next(CBoard* board);
    // The search may stop early once the generator is in its last phase.
    bool IsLastPhase() const;
    // A pass showed a mate against the passer: search under the threat flag, cut less.
    void SetThreat();
    // The opponent's threat move (the reply that mated after a pass).
    void SetThreatSST(const CSST& move);
    void SetPassScore(int score);

    int CutScore() const { return m_nCutScore; }
    int Phase() const { return m_nPhase; }
    int HandedOut() const { return m_nCount; }
    // The moves of the current phase not yet handed out (in a defender node: the remaining evasions).
    int Remaining() const { return m_List.m_nSize - std::max(m_nIndex, 0); }
    const CSST* RemainingMove(int i) const { return m_List.Get(std::max(m_nIndex, 0) + i); }
    // Mate-search defence without a stored list: the number of legal evasions found at construction.
    int EvasionCount() const { return m_nEvasionCount; }
    const CNodeAnalysis& Analysis() const { return m_Analysis; }

    // All checks of the side to move (drops, discovered checks, check candidates), each once.
    static void GenAllTsumeOute(CBoard& board, CSSTBase& out);

private:
    CSST NextForNormal(CBoard& board);
    CSST NextForEvasion(CBoard& board);
    CSST NextForSSTList(CBoard& board);
    CSST NextForTsumeUke(CBoard& board);
    CSST NextForTsumeOute(CBoard& board);
    // Hands out the next listed move, or false when the list is used up.
    bool TakeListed(CSST& out, int phaseCode, const char* errorText);

    void GenPhase(CBoard& board, int phase);
    void GenCache(CBoard& board, bool tsumeCell);
    void GenKillers(CBoard& board);
    void GenCounterMove(CBoard& board, int which);
    void GenToruMaxKoma(CBoard* board);
    void GenThreatAnswers(CBoard& board);
    void GenFollowUpCaptures(CBoard& board);
    void GenCaptures(CBoard& board, bool selective);
    void GenEscapes(CBoard& board);
    void GenDefensiveDrops(CBoard& board);
    bool GenSSTList(CBoard& board);

    // The common steps of a phase after generation: drop what was handed out, score, sort and cut,
    // mark, and set the depth costs. `belowRule`: nothing when the best scores below the threshold
    // and below 0.
    void FinishPhase(CBoard& board, int minCount, bool belowRule);
    // Drops the moves of the current phase's list that give no check.
    void KeepChecks(CBoard& board);
    void DropHandedOut();
    void ScoreList(CBoard& board);
    void MarkAndDedupe();
    void EnsureAnalysis(CBoard& board);
    int HashDeductPoint(CBoard& board, const CSST& move) const;
    double ExtPlies() const { return static_cast<double>(m_nExtPoint) / m_nExtUnit; }
    int SelectiveMin() const;

    void ScoreCheckMoves(CBoard& board);
    void ScoreEvasions(CBoard& board);

    CSSTGenParam m_Param;
    int m_nSide = 0;
    int m_nExtPoint = 0;
    int m_nExtUnit = 1;
    int m_nPhase = -1;
    int m_nIndex = 0;
    int m_nCutScore = kNoCut;
    int m_nCount = 0;
    int m_nPassScore = 0;
    int m_nEvasionCount = -1;
    bool m_bThreat = false;
    bool m_bThreatCutDone = false;
    bool m_bGenerated = false;  // the mate-defence list was generated, not fetched
    CSST m_ThreatSST;
    CSST m_CacheSST;  // the hash move, once phase 0 has rebuilt it
    CSSTUniq m_Uniq;
    CSSTList8 m_Killers;
    CNodeAnalysis m_Analysis;
    std::atomic<uint8_t> m_nLock{0};
    // Raw storage: a node does not pay for initialising 600 records it may never use.
    alignas(CSST) unsigned char m_ListStorage[600 * sizeof(CSST)];
    CSSTBase m_List{reinterpret_cast<CSST*>(m_ListStorage), 600};
};

}  // namespace marovan
