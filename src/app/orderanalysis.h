#pragma once
// 指し手解析: how well the generator's move order predicts the moves played in a folder of KIF and
// KI2 records. Every position of every record ranks its played move among the ordered moves; the
// report gives the rank shares and score averages per stage, and "読みもれ局面.txt" lists the
// positions whose played move the ordering scores badly (five older copies are kept).
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "board/board.h"
#include "eval/formlist.h"

namespace marovan {

class CShogiParamManager;

inline constexpr const char* kMissedPositionsFile = "読みもれ局面.txt";
inline constexpr const char* kOrderAnalysisFolder = "SSTAnalysis";

// The counts of one stage.
struct COrderStageStats {
    static constexpr int kBins = 81;  // a played move ranked beyond 80 counts in the last bin
    std::array<long, kBins> m_nRank{};
    long m_nPositions = 0;
    long m_nMoves = 0;  // generated moves, and the sum of their limited scores
    long m_nScoreSum = 0;
    long m_nTopSum = 0;  // the limited scores of the first 20 moves of each list
    long m_nTopCount = 0;
    long m_nPlayedSum = 0;  // the played move's limited score

    double AverageRank() const;
};

class COrderAnalysis {
public:
    // `formFile` is read for the run into a list of its own.
    COrderAnalysis(const CShogiParamManager& params, std::filesystem::path formFile);

    // Analyses the *.KI? files of `recordFolder` and writes "読みもれ局面.txt" (after rotating the
    // older copies) into `outFolder`. False when that file cannot be created.
    bool Run(const std::filesystem::path& recordFolder, const std::filesystem::path& outFolder);

    // What the run wrote to the output window.
    const std::string& Text() const { return m_Text; }
    const COrderStageStats& Stats(Stage stage) const { return m_Stats[static_cast<int>(stage)]; }
    int Missed() const { return m_nMissed; }

private:
    bool AnalyseFile(const std::filesystem::path& file);
    void AnalysePosition(CBoard& board, const CSST& played, const CSST* last);
    std::string Report(double seconds) const;

    const CShogiParamManager& m_Params;
    std::filesystem::path m_FormFile;
    std::unique_ptr<CFormList> m_pForms;  // loaded for a run only
    std::array<COrderStageStats, 3> m_Stats{};
    int m_nMissed = 0;
    std::string m_Text;      // the output window's lines
    std::string m_FileText;  // "読みもれ局面.txt"
};

// The debug command: the records of "SSTAnalysis" beside the data folder, the missed positions
// written beside it too, the strategy forms from the data folder. Returns the window's text.
std::string OrderAnalysisText(const CShogiParamManager& params, const std::filesystem::path& dataFolder);

}  // namespace marovan
