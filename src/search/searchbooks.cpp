/*
 * Names the book files, initialises and loads the fixed array of books, and answers the think
 * driver's book questions through CSearchBookProbe. The probe keeps the index of one book, which
 * CoversStart picks from the start position's handicap number. Until that call succeeds, every
 * query goes to book 0. Find, Choose, BadMoves, MoveCount, Contains and CandidateNote all work on
 * that same book.
 */
#include "search/searchbooks.h"

#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/bookselect.h"

namespace marovan {

std::filesystem::path BookFilePath(const std::filesystem::path& dataFolder, int number, const char* suffix) {
    // The number is zero-padded to two digits: number 3 with no suffix gives "Book03.dat".
    return dataFolder / Format("Book%02d%s.dat", number, suffix);
}

bool InitBooks(CBook* books, int book00MB) {
    bool ok = true;
    for (int n = 0; n < kBookCount; ++n) {
        // ok stays last in the && so that every book's Init still runs after an earlier one fails;
        // 4 MB becomes 4 << 20 = 4194304 bytes.
        ok = books[n].Init(n == 0 ? static_cast<size_t>(book00MB) << 20 : kBookSmallBytes, n) && ok;
    }
    return ok;
}

bool LoadBooks(CBook* books, const std::filesystem::path& dataFolder) {
    bool ok = true;
    for (int n = 0; n < kBookCount; ++n) {
        // Load is skipped when Clear fails, but the loop still goes on to the remaining books.
        ok = books[n].Clear() && books[n].Load(BookFilePath(dataFolder, n)) && ok;
    }
    return ok;
}

bool CSearchBookProbe::CoversStart(const CBoard& start) {
    const int n = GetHandicapNumber(start);
    // An out-of-range number leaves the previously chosen book in place.
    if (n < 0 || n >= kBookCount) return false;
    m_nBook = n;
    return true;
}

CBookNode* CSearchBookProbe::Find(const CBoard& board) { return m_pBooks[m_nBook].Search(board); }

bool CSearchBookProbe::Choose(const CBoard& board, const CBookRequest& request, CSST& move) {
    CBook& book = m_pBooks[m_nBook];
    // The game path is used only when the request supplies both the start and the moves; otherwise
    // the lookup is by position alone.
    CBookNode* node = request.m_pStart != nullptr && request.m_pMoves != nullptr
                          ? book.Search(board, request.m_pMoves, request.m_nMoves)
                          : book.Search(board);
    std::string text;
    // The candidate list and its text are output before any check, so they are shown even when no
    // move is chosen.
    const std::vector<CBookCandidate> candidates = book.ListBook(board, node, &text);
    Output(text);
    // A missing node, or one with no moves, gives false without a message.
    if (node == nullptr || node->m_nCount == 0) return false;
    if (candidates.empty()) {
        Output("悪手のみ\r\n");
        return false;
    }
    CBookSelectOptions options;
    options.m_pForm = request.m_pForm;
    options.m_bContinuous = request.m_bContinuous;
    options.m_bRandom = request.m_bRandom;
    options.m_Random = request.m_Random;
    // SelectBookMove takes a mutable board, so it gets a heap copy and the caller's const board
    // stays untouched.
    auto scratch = std::make_unique<CBoard>(board);
    return SelectBookMove(book, *node, *scratch, options, move) == 0;
}

// Appends only bad-class moves that convert to a move on this board and returns how many were
// added; out is not cleared first.
int CSearchBookProbe::BadMoves(const CBoard& board, CSSTBase& out) {
    const CBookNode* node = Find(board);
    if (node == nullptr) return 0;
    const CBookMove* moves = m_pBooks[m_nBook].Moves(*node);
    int written = 0;
    for (int i = 0; i < node->m_nCount; ++i) {
        CSST m;
        if (moves[i].m_nClass != kBookBad || ConvertBookMove(board, moves[i], m) != BookConvert::kOk)
            continue;
        out.Add(m);
        ++written;
    }
    return written;
}

int CSearchBookProbe::MoveCount(const CBoard& board) {
    const CBookNode* node = Find(board);
    return node == nullptr ? 0 : node->m_nCount;
}

bool CSearchBookProbe::Contains(const CBoard& board, const CSST& move) {
    const CBookNode* node = Find(board);
    if (node == nullptr) return false;
    const CBookMove* moves = m_pBooks[m_nBook].Moves(*node);
    for (int i = 0; i < node->m_nCount; ++i) {
        // A bad-class move never counts as contained, even when it matches.
        if (moves[i].m_nClass != kBookBad && moves[i].Same(move)) return true;
    }
    return false;
}

std::string CSearchBookProbe::CandidateNote(const CBoard& board) {
    return BookCandidateNote(m_pBooks[m_nBook], Find(board), board);
}

}  // namespace marovan
