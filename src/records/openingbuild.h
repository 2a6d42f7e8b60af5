#pragma once
// Building the opening position table from a folder of KIF and KI2 game records: every king
// formation met between progress 30 and 119, weighted by the game's result.
#include <filesystem>
#include <string>

namespace marovan {

class COpeningTable;
struct CGameRecord;

// The confirmation the desktop asks before a build, and what it shows after a saved one.
inline constexpr const char* kOpeningBuildQuestion = "序盤局面表を作成してよろしいですか？";
inline constexpr const char* kOpeningBuildDone = "序盤局面表の作成が完了しました";

// "BOOK2" beside the data folder: where the build reads its records unless given another folder.
std::filesystem::path DefaultOpeningRecordFolder(const std::filesystem::path& dataFolder);

// Replays one record from its start and adds its formations: before each move, the game ends once
// progress exceeds 119 or at the first record that is not a move; past progress 29 each side whose
// king has left its start square (5九, 5一) adds its formation, weighted by GameWinner.
void AddGameFormations(COpeningTable& table, const CGameRecord& rec);

// How often the table knows the formations of games it was not built from: over the positions with
// progress 30..89 (where the evaluation uses the table), the count where each side's formation has a cell.
inline constexpr int kCoverageFrom = 30;
inline constexpr int kCoverageUntil = 89;
struct COpeningCoverage {
    int m_nGames = 0;
    int m_nPositions = 0;
    int m_nFound[2] = {0, 0};  // 先手, 後手
};
void AddOpeningCoverage(const COpeningTable& table, const CGameRecord& rec, COpeningCoverage& coverage);

struct COpeningBuildResult {
    int m_nFiles = 0;   // files matching *.KI?
    int m_nFailed = 0;  // of them, not read
    bool m_bSaved = false;
    std::string m_strMessage;  // what the desktop shows at the end
};

// Clears the table, adds every record of `folder` (files named *.KI?, in name order) and saves the
// table to `savePath`. The log follows each file; a failed save keeps the old file and says so
// with its path in the message.
COpeningBuildResult BuildOpeningTable(COpeningTable& table, const std::filesystem::path& folder,
                                      const std::filesystem::path& savePath);

}  // namespace marovan
