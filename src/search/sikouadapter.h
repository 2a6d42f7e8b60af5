#pragma once
// CSikouAdapter: the external thinking library (sikou.so in the program's folder). It loads the
// library once, initialises it for each game, runs each of its move requests on a thread of its own,
// converts the answer into a CSA move text and hands it to the user-interface thread.
//
// The library's answer is outside input: its squares are range-checked before the board is read,
// and a move must pass the complete legal-move test; anything else is reported and handed on as a
// move the game rejects.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/bigstackthread.h"
#include "platform/dynlib.h"
#include "platform/latestrequest.h"
#include "search/sikouapi.h"

namespace marovan {

class IUiQueue;

// Library square code (file + 9 * (rank - 1)) of a board square.
int SikouSquare(int sq);
// Board square of a library square code; -1 outside 1..81.
int SikouBoardSquare(int code);
// The two kifu bytes of a move: destination (+100 promoting), source or 108 - kind for a drop.
std::array<uint8_t, 2> SikouKifuEntry(const CSST& move);

// One answer of sikou().
struct CSikouAnswer {
    int32_t m_nReturn = 0;
    int32_t m_nMoto = 0;
    int32_t m_nSaki = 0;
    int32_t m_nNaru = 0;
};

// The answer as the game reads it: "%TORYO", "%HIKIWAKE", "%KACHI" or a CSA move of the side to move
// of `board`, with its evaluation. `m_Error` is empty for a good answer; otherwise it says what is
// wrong and `m_Text` holds what could be made of the answer (empty when nothing could).
struct CSikouReply {
    std::string m_Text;
    int m_nEval = 0;
    std::string m_Error;
};
CSikouReply ConvertSikouAnswer(CBoard& board, const CSikouAnswer& answer);

class CSikouAdapter {
public:
    static constexpr const char* kFileName = "sikou.so";
    // A game record holds at most 3000 moves; kifu has room for all of them.
    static constexpr int kMaxMoves = 3000;
    // Runs on the user-interface thread with the converted answer.
    using AnswerHandler = std::function<void(const std::string& text, int eval)>;

    explicit CSikouAdapter(IUiQueue& queue);
    ~CSikouAdapter();
    CSikouAdapter(const CSikouAdapter&) = delete;
    CSikouAdapter& operator=(const CSikouAdapter&) = delete;

    // Loads sikou.so from `folder` (the program's own folder; nothing else is ever searched) and
    // resolves its entry points. Returns whether the library is usable.
    bool LoadLibrary(const std::filesystem::path& folder);
    bool Available() const { return m_pSikou != nullptr; }
    // Initialises the library for a game that starts from `start`.
    bool InitGame(const CBoard& start);
    // Asks for a move in `current`, reached by `moves` from the start given to InitGame; `seconds`
    // holds each move's recorded seconds (the mover's total). `done` runs once on the UI thread with
    // the answer unless the request is stopped first.
    bool StartThinking(const CBoard& current, const std::vector<CSST>& moves, const std::vector<int>& seconds,
                       AnswerHandler done);
    // Asks the library to stop and waits for its thread; an answer not yet handed over is dropped.
    void StopThinking();
    void EndGame();
    bool IsThinking() const { return m_bThinking.load(); }

private:
    void Think(uint64_t request, AnswerHandler done);

    IUiQueue& m_Queue;
    CDynamicLibrary m_Library;
    SikouIniFn m_pSikouIni = nullptr;
    SikouIniXt0Fn m_pSikouIniXt0 = nullptr;
    SikouFn m_pSikou = nullptr;
    SikouEndFn m_pSikouEnd = nullptr;

    // Written by us through atomic_ref, read by the library while it thinks.
    alignas(4) int32_t m_nStop = 0;
    std::unique_ptr<CBoard> m_pBoard;
    int32_t m_nTesu = 0;
    std::array<uint8_t, 2 * kMaxMoves> m_Kifu{};
    std::array<int32_t, 2> m_TimerSec{};

    CBigStackThread m_Thread;
    std::atomic<bool> m_bThinking{false};
    CLatestRequest m_Request;  // a stop drops an answer still on its way
};

}  // namespace marovan
