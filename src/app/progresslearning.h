#pragma once
// The progress learning (進行度学習): every even-game record of the folder "LEARN" is replayed, each
// position written with the 13 raw progress quantities and a target running from 0 at the start to
// 220 at the last position, and the quantities' weights are fitted by least squares.
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "eval/compactposition.h"

namespace marovan {

struct CGameRecord;

// The target of the last position of a game; the start gets 0.
inline constexpr int kProgressTargetEnd = 220;
// Positions the table holds per record file.
inline constexpr int kPositionsPerRecord = 130;

struct CProgressPosition {
    CCompactPosition m_Packed{};
    int m_nTesuu = 0;
    int m_nTarget = 0;
};

// What the learning ended with, and the message box the dialog shows for it ("" for none).
struct CProgressLearningOutcome {
    enum class Kind { Done, Stopped, Failed };
    Kind m_eKind = Kind::Failed;
    std::string m_RegressionBox;  // the regression's own box, shown first ("データ不良", ...)
    std::string m_MessageBox;
    bool m_bInformation = false;  // information icon rather than a plain box
};

class CProgressLearning {
public:
    // Records come from `recordFolder`; PhaseIN.txt and PhaseOUT.txt are in the data folder.
    CProgressLearning(std::filesystem::path dataFolder, std::filesystem::path recordFolder);

    // The desktop's record folder: "LEARN" beside the data folder.
    static std::filesystem::path LearnFolder(const std::filesystem::path& dataFolder);
    // The endings the learning reads: the last three characters, upper-cased, are KIF, KI2 or CSA.
    static bool IsLearnRecordName(const std::filesystem::path& path);

    // Collects, writes PhaseIN.txt and fits, stopping between files and positions once `stop` is set.
    CProgressLearningOutcome Run(const std::atomic<bool>& stop);

    // The steps of Run, for tests and tools.
    void Collect(const std::filesystem::path& folder, const std::atomic<bool>& stop);
    // Reads one record file and stores its positions; false after its error lines.
    bool ReadRecord(const std::filesystem::path& path);
    // Stores the positions of an even-game record; false when the table is full or the record is
    // too short to have a target.
    bool StorePositions(const CGameRecord& rec);

    const std::vector<CProgressPosition>& Positions() const { return m_Positions; }
    size_t Capacity() const { return m_nCapacity; }
    void SetCapacity(size_t capacity);

private:
    std::filesystem::path m_DataFolder;
    std::filesystem::path m_RecordFolder;
    std::vector<CProgressPosition> m_Positions;
    size_t m_nCapacity = 0;
};

}  // namespace marovan
