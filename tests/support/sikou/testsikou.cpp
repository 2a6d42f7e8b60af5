// A thinking library for the tests of the external-library adapter, built from our board code. It
// replays the game it is given, checking every kifu entry, and answers at a low level: a mate in one,
// else the most valuable capture, else a move picked by the move number. MAROVAN_TEST_SIKOU picks a
// misbehaviour: "range" (a square out of range), "illegal" (a move the piece cannot make), "slow"
// (the stop flag ignored for two seconds), "resign", "declare". Built with MAROVAN_SIKOU_NO_END it
// lacks sikou_end, which the adapter requires.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "board/exchange.h"
#include "board/legalmoves.h"
#include "board/mate1.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "platform/text.h"
#include "search/sikouapi.h"

using namespace marovan;

namespace {

std::unique_ptr<CBoard> g_pStart;
int32_t* g_pStop = nullptr;
std::atomic<int32_t> g_nReplayed{-1};
std::atomic<int32_t> g_TimerSeen[2];

std::string Mode() {
    const char* m = std::getenv("MAROVAN_TEST_SIKOU");
    return m ? m : "";
}

int Code(int sq) { return SquareX(sq) + 9 * (SquareY(sq) - 1); }

// The legal move of the board that the kifu entry names; false when none does.
bool Decode(CBoard& board, uint8_t to, uint8_t from, CSST& out) {
    CSST list[600];
    CSSTBase moves(list, 600);
    GenerateLegalMoves(board, moves);
    for (const CSST& m : moves) {
        const int mTo = Code(m.m_nAfterPos) + (m.m_bAfterNari ? 100 : 0);
        const int mFrom = m.IsDrop() ? 108 - m.m_nSrcKind : Code(m.m_nSrcPos);
        if (mTo == to && mFrom == from) {
            out = m;
            return true;
        }
    }
    return false;
}

int32_t Answer(const CSST& m, int32_t* moto, int32_t* saki, int32_t* naru, int eval) {
    *moto = m.IsDrop() ? 108 - m.m_nSrcKind : Code(m.m_nSrcPos);
    *saki = Code(m.m_nAfterPos);
    *naru = m.m_bAfterNari;
    return kSikouEvalOffset + eval;
}

}  // namespace

// Leaves a line in the file MAROVAN_TEST_SIKOU_MARK names as soon as a program loads the library, so
// that a test can tell whether it was loaded at all.
[[gnu::constructor]] void MarkLoaded() {
    const char* mark = std::getenv("MAROVAN_TEST_SIKOU_MARK");
    if (mark == nullptr) return;
    if (FILE* f = std::fopen(mark, "ab")) {
        std::fputs("loaded\n", f);
        std::fclose(f);
    }
}

extern "C" {

[[gnu::visibility("default")]] void sikou_ini(int32_t* stop) {
    g_pStop = stop;
    g_pStart = std::make_unique<CBoard>();
    ReadSFEN(*g_pStart, kStartSFEN);
}

[[gnu::visibility("default")]] void sikou_ini_xt0(int32_t* stop, const char* position) {
    g_pStop = stop;
    g_pStart = std::make_unique<CBoard>();
    std::string utf8;
    if (!Cp932ToUtf8(position, utf8) || !BoardInit(*g_pStart, utf8)) ReadSFEN(*g_pStart, kStartSFEN);
}

[[gnu::visibility("default")]] int32_t sikou(int32_t tesu, const uint8_t* kifu, const int32_t* timer_sec,
                                             int32_t* i_moto, int32_t* i_saki, int32_t* i_naru) {
    g_TimerSeen[0] = timer_sec[0];
    g_TimerSeen[1] = timer_sec[1];
    auto board = std::make_unique<CBoard>(*g_pStart);
    g_nReplayed = 0;
    for (int i = 0; i < tesu; ++i) {
        CSST m;
        if (!Decode(*board, kifu[2 * i], kifu[2 * i + 1], m)) return kSikouResign;
        board->Move(m);
        board->CommitMoves();
        g_nReplayed = i + 1;
    }
    const std::string mode = Mode();
    if (mode == "resign") return kSikouResign;
    if (mode == "declare") return kSikouDeclare;
    if (mode == "slow") {
        std::this_thread::sleep_for(std::chrono::seconds(2));
    } else {
        // Thinks until asked to stop when the caller wants to see a stop work.
        while (mode == "think" && std::atomic_ref<int32_t>(*g_pStop).load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CSST list[600];
    CSSTBase moves(list, 600);
    GenerateLegalMoves(*board, moves);
    if (moves.Size() == 0) return kSikouResign;
    if (mode == "range") {
        *i_moto = 99;
        *i_saki = 200;
        *i_naru = 0;
        return kSikouEvalOffset;
    }
    if (mode == "illegal") {
        // A gold dropped onto our own king.
        *i_moto = 105;
        *i_saki = Code(board->King(board->m_nSide)->m_nPos);
        *i_naru = 0;
        return kSikouEvalOffset;
    }
    CSST mate;
    if (Tsume1(*board, board->m_nSide, mate)) return Answer(mate, i_moto, i_saki, i_naru, 30000);
    const CSST* best = nullptr;
    for (const CSST& m : moves)
        if (m.IsCapture() && (!best || ExchangeValue(m.m_bGetNari, m.m_nGetKind) >
                                           ExchangeValue(best->m_bGetNari, best->m_nGetKind)))
            best = &m;
    if (!best) best = moves.Get((tesu * 7 + 3) % moves.Size());
    return Answer(*best, i_moto, i_saki, i_naru, best->IsCapture() ? 100 : 0);
}

#ifndef MAROVAN_SIKOU_NO_END
[[gnu::visibility("default")]] void sikou_end() { g_pStart.reset(); }
#endif

// For the tests: how many kifu moves the last call replayed (-1 before any), and its timer_sec.
[[gnu::visibility("default")]] int32_t testsikou_replayed() { return g_nReplayed.load(); }
[[gnu::visibility("default")]] int32_t testsikou_timer(int side) { return g_TimerSeen[side & 1].load(); }
}
