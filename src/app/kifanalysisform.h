#pragma once
// The game-record analysis dialog without its window: level Lv1..Lv30, the start-from-current check
// box, the start, 停止 and 閉じる buttons with their enabling, the status and elapsed-time texts and
// the 500 ms timer. The desktop dialog shows these fields and forwards its buttons; the board
// window's side is CKifAnalysis, reached through the posted events below.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace marovan {

class IGameEngine;
class IScheduler;
class CSettings;

// What the dialog posts to the board window.
enum class AnalysisEvent { Start = 0, PositionDone = 1, Stopped = 2, Closed = 9 };

class CKifAnalysisForm {
public:
    static constexpr int kTimer = 14;  // scheduler id of the dialog's timer
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 30;

    CKifAnalysisForm(IScheduler& scheduler, IGameEngine& engine, CSettings* settings,
                     std::function<int64_t()> nowMs);
    ~CKifAnalysisForm();

    // Where the events go (the board window); `param` is the start-from-current flag of Start.
    void SetPoster(std::function<void(AnalysisEvent event, int param)> post) { m_Post = std::move(post); }
    // Called after every change of what the dialog shows.
    void SetChangedHandler(std::function<void()> changed) { m_Changed = std::move(changed); }

    // "Lv1" .. "Lv30".
    std::vector<std::string> LevelItems() const;
    int Level() const { return m_nLevel; }
    void SetLevel(int level);
    bool StartFromCurrent() const { return m_bFromCurrent; }
    void SetStartFromCurrent(bool on) { m_bFromCurrent = on; }
    bool Visible() const { return m_bVisible; }
    void Show();

    // The buttons.
    void Start();
    void Stop();
    void Close();
    bool CanStart() const { return !m_bRunning; }
    bool CanStop() const { return m_bRunning; }
    bool CanChooseLevel() const { return !m_bRunning; }
    bool Running() const { return m_bRunning; }
    bool Computing() const { return m_bComputing; }

    const std::string& Status() const { return m_Status; }
    const std::string& ElapsedText() const { return m_Elapsed; }

    // --- the board window's side ---
    // A position is being searched.
    void BeginPosition();
    // The engine's result reached the dialog.
    void OnFinishComputing();
    // The analysis ended (done or stopped).
    void Finish();

private:
    void OnTimer();
    void Changed() const {
        if (m_Changed) m_Changed();
    }

    IScheduler& m_Scheduler;
    IGameEngine& m_Engine;
    CSettings* m_pSettings;
    std::function<int64_t()> m_NowMs;
    std::function<void(AnalysisEvent, int)> m_Post;
    std::function<void()> m_Changed;

    int m_nLevel = 7;
    bool m_bFromCurrent = false;
    bool m_bVisible = false;
    bool m_bRunning = false;
    bool m_bComputing = false;
    int64_t m_nPositionStartMs = 0;
    int64_t m_nWholeStartMs = 0;
    std::string m_Status;
    std::string m_Elapsed;
};

}  // namespace marovan
