#pragma once
// Training positions from game records: every position from a given ply on that is not mated,
// offers the side to move no capture that wins material at once, and has not been met before (side,
// board hash, hand), each with its game's result from 先手's view.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/trainingfile.h"

namespace marovan {

struct CGameRecord;

// Positions before this ply are the openings the start-position list already varies.
inline constexpr int kExtractFromPly = 16;

// 1, 0.5 or 0 from 先手's view; none for a game that ended without a result (suspended, cut off).
std::optional<double> GameResultForBlack(const CGameRecord& rec);

// The positions of one game; `seen` holds the keys met so far and receives the new ones. The replay
// makes ordinary moves only and stops at the first record that is not one.
std::vector<CTrainingPosition> ExtractGamePositions(const CGameRecord& rec, const std::string& game,
                                                    double result, int fromPly,
                                                    std::unordered_set<std::string>& seen);

struct CExtractSummary {
    int m_nGames = 0;      // games whose positions were appended
    int m_nDone = 0;       // games the file had already
    int m_nSkipped = 0;    // records not read, not from the even-game start, or without a result
    int m_nPositions = 0;  // positions appended
    int m_nTotal = 0;      // positions in the file afterwards
    bool m_bWriteFailed = false;
};

// The record files of the arguments: files as given, folders' *.kif, *.ki2, *.csa (any case) in name
// order, not descending.
std::vector<std::filesystem::path> RecordFilesOf(const std::vector<std::filesystem::path>& inputs);
// The name a record goes by in the file: its folder's name and its own, so that the games of two
// match folders (both numbered game0001...) stay apart.
std::string TrainingGameName(const std::filesystem::path& file);

// Appends the positions of every record not yet in `out`, game by game; reports each skipped record
// on the output channel.
CExtractSummary ExtractToFile(const std::filesystem::path& out,
                              const std::vector<std::filesystem::path>& records, int fromPly);

}  // namespace marovan
