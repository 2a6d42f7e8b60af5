#pragma once
// The USI protocol: one session reads the GUI's command lines, keeps the position and options,
// drives the engine through IUsiThinker and writes the answers. Everything runs on one thread (the
// program's main loop); the engine's results come back through the same queue.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "board/board.h"
#include "search/searchlimits.h"
#include "search/searchtechniques.h"
#include "usi/usithinker.h"
#include "usi/usitime.h"

namespace marovan {

class CUsiSession {
public:
    using Writer = std::function<void(const std::string& line)>;

    CUsiSession(IUsiThinker& thinker, Writer write);

    // One command line from the GUI. Returns false after "quit".
    bool OnLine(std::string_view line);
    // Called often (every few milliseconds) by the main loop: deadlines and progress lines.
    void OnTick();
    // The engine's answer for the search started last.
    void OnResult(const CUsiThinkResult& result);

    bool Thinking() const { return m_eState != State::Idle; }

private:
    enum class State { Idle, Thinking, Pondering, Infinite, Mate };
    using Clock = std::chrono::steady_clock;

    void CmdUsi();
    void CmdIsReady();
    // Sets the engine up with the options when they changed since the last set-up.
    void SetUpEngine();
    void CmdSetOption(std::string_view args);
    void CmdPosition(std::string_view args);
    void CmdGo(std::string_view args);
    void CmdStop();
    void CmdPonderHit();
    void NewGame();
    void StartSearch(bool ponder, bool mateOnly, double seconds, int level);
    void SendBestMove(const CUsiThinkResult& result);
    // The result held back until stop or ponderhit goes out now; false when none waits.
    bool SendPendingResult();
    void SendMateAnswer(const CUsiThinkResult& result);
    void SendInfo(const CUsiThinkResult& result);
    std::string ScoreText(int score0, bool mate) const;
    CSST LegalFallback();
    int64_t ElapsedMs() const;

    IUsiThinker& m_Thinker;
    Writer m_Write;

    // Options.
    int m_nHashMB = 256;
    int m_nThreads = 1;
    int m_nLevel = kLevelConfiguredSeconds;
    bool m_bUseBook = true;
    bool m_bRandom = false;
    uint32_t m_nTechniques = kDefaultTechniques;
    std::string m_strStrategy = "全戦型";  // wanted strategy form of the engine's side
    bool m_bPonderOption = true;
    int m_nNetworkDelay = 0;
    bool m_bInitDone = false;
    bool m_bInitDeferred = false;  // an isready came during a search: set up before the next one

    // The position: the start and the moves made from it; m_pRoot is the position after them.
    std::unique_ptr<CBoard> m_pStart;
    std::unique_ptr<CBoard> m_pRoot;
    CSSTList<3000> m_Moves;

    // The running search.
    State m_eState = State::Idle;
    bool m_bStopAsked = false;      // stop or ponderhit decided; send what comes
    bool m_bResultPending = false;  // a finished result waits for stop / ponderhit
    CUsiThinkResult m_Pending;
    CUsiClock m_Clock;
    CUsiTimePlan m_Plan;
    Clock::time_point m_GoTime;  // when the clock of this move started (go or ponderhit)
    Clock::time_point m_LastInfo;
    bool m_bMateInfinite = false;
    int64_t m_nInitialTime[2] = {-1, -1};  // each side's main time at the game's first go
};

}  // namespace marovan
