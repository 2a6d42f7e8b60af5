#pragma once
// The performance measurement (dialog "分析") without its window: the engine runs over problem
// files ("Analysis00_pat.txt" ...), each answer is judged "○" or "×", and a result line per file
// goes to "<file>_rst.txt" (a summary line per complete all-files run to "AnalysisResult.txt").
// The same dialog builds EvenBoard.txt (テスト), the opening position table (序盤局面表作成) and
// offers the mate-problem button. Result files and EvenBoard.txt are written in `folder`.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/evenboard.h"
#include "app/problemfile.h"
#include "search/searchresult.h"

namespace marovan {

class IGameEngine;
class IScheduler;
class CBoard;
class CBook;

inline constexpr const char* kMeasureVersion = "3.6.0";
inline constexpr const char* kAllResultsFile = "AnalysisResult.txt";

// What the measurement needs of the program around it.
struct CMeasurementHooks {
    std::function<void(const std::string&)> m_Message;   // a message box
    std::function<bool(const std::string&)> m_Question;  // a yes/no question; true for yes
    std::function<void()> m_Changed;                     // what the dialog shows changed
    std::function<const CBook*()> m_Book;                // the in-memory even-game book (テスト)
    std::function<void(uint32_t)> m_SeedRandom;          // seeds the shared generator (テスト)
    std::function<int()> m_Random;                       // one step of it
    std::function<std::string()>
        m_BuildOpeningTable;           // builds and saves the opening table; the message to show
    std::function<int64_t()> m_NowMs;  // the stopwatches' clock
};

class CMeasurement {
public:
    static constexpr int kTimer = 12;  // scheduler id of the 1-second timer
    static constexpr int kFiles = 12;  // "Analysis00" .. "Analysis11" in all-files mode
    static constexpr int kBaseLevelIndex = 20;

    CMeasurement(IGameEngine& engine, IScheduler& scheduler, std::filesystem::path folder,
                 CMeasurementHooks hooks);
    ~CMeasurement();

    // Where the problem files are read (the folder of results unless set).
    std::filesystem::path m_ProblemFolder;

    // --- controls ---
    std::string m_Comment;
    int m_nTestCount = 150;
    std::string m_FileName = "Analysis00";
    int m_nLevelIndex = kBaseLevelIndex;         // "Lv1".."Lv20", "ベース": the level is the index + 1
    uint32_t m_nEvenBoardSeed = kEvenBoardSeed;  // the shuffle of テスト
    static std::vector<std::string> LevelItems();
    int Level() const { return m_nLevelIndex + 1; }
    bool Running() const { return m_bRunning; }

    // --- buttons ---
    void MeasureOne();        // 性能計測
    void MeasureAll();        // 全性能計測
    void Stop();              // STOP
    bool MakeEvenBoard();     // テスト
    void MakeOpeningTable();  // 序盤局面表作成
    void MakeMateProblems();  // 詰将棋作成

    // --- status texts ---
    const std::string& ProblemNumber() const { return m_StatusNo; }
    const std::string& FileTime() const { return m_StatusFileTime; }
    const std::string& TotalTime() const { return m_StatusTotalTime; }
    const std::string& StatusLine() const { return m_StatusLine; }

    // What the run wrote to the output window; the result line of the file being run.
    const std::string& Text() const { return m_Text; }
    const std::string& ResultLine() const { return m_Result; }
    int Started() const { return m_nStarted; }
    int Correct() const { return m_nCorrect; }
    int TotalCorrect() const { return m_nTotalCorrect; }
    int TotalProblems() const { return m_nTotalProblems; }

private:
    void StartFile();
    bool ReadProblem();
    void StartThink();
    void OnSearchFinish(SearchOutcome outcome);
    void FinishFile();
    void WriteFileResult(int problems);
    void EndRun();
    void OnTimer();
    bool AppendWithRetry(const std::filesystem::path& path, const std::string& line);
    void Log(const std::string& text);
    void Changed() const;
    double FileSeconds() const;

    IGameEngine& m_Engine;
    IScheduler& m_Scheduler;
    std::filesystem::path m_Folder;
    CMeasurementHooks m_Hooks;

    bool m_bRunning = false;
    bool m_bAll = false;
    int m_nFileIndex = 0;
    std::string m_RunFile;  // the file name of the file being run
    std::unique_ptr<CProblemReader> m_pReader;
    CProblem m_Problem;
    std::unique_ptr<CBoard> m_pBoard;
    int m_nStarted = 0;
    int m_nCorrect = 0;
    std::string m_Head;
    std::string m_Result;
    int m_nTotalProblems = 0;
    int m_nTotalCorrect = 0;
    double m_dTotalSeconds = 0;
    int64_t m_nProblemStartMs = 0;
    int64_t m_nFileStartMs = 0;
    int64_t m_nRunStartMs = 0;
    // Tells a late result of a stopped think apart; the engine's callback holds it weakly, so that a
    // result arriving after the dialog is gone finds nothing.
    std::shared_ptr<uint64_t> m_pSerial = std::make_shared<uint64_t>(0);

    std::string m_StatusNo, m_StatusFileTime, m_StatusTotalTime, m_StatusLine;
    std::string m_Text;
};

}  // namespace marovan
