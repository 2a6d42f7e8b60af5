#pragma once
// The training-position file of the learner: text, one position a line,
//   SFEN \t r \t GAME \t PLY \t KEY
// with r the game's result from 先手's view (1, 0.5, 0), GAME the record it came from, PLY the moves
// made before it and KEY its identity (board hash and 先手's packed hand, hex). A line
//   #done \t GAME \t COUNT
// closes each game, so that a run that stopped inside a game is recognised and that game done again.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace marovan {

struct CTrainingPosition {
    std::string m_Sfen;
    double m_fResult = 0.5;
    std::string m_Game;
    int m_nPly = 0;
    std::string m_Key;
};

// What a training file already holds.
struct CTrainingFileState {
    std::set<std::string> m_DoneGames;
    std::unordered_set<std::string> m_Keys;
    std::vector<CTrainingPosition> m_Positions;  // of the closed games, in file order
    size_t m_nClosedBytes = 0;                   // the length up to the last closing line
    int m_nBadLines = 0;
};

// Reads the file's text; lines of games without a closing line are left out of the state.
CTrainingFileState ParseTrainingFile(std::string_view text);
// The line of one position ("...\r\n" is never written: lines end with "\n").
std::string TrainingLine(const CTrainingPosition& p);
std::string TrainingDoneLine(const std::string& game, int count);
// The key text of a position: 16 hex digits of the hash and 8 of the packed hand.
std::string TrainingKey(uint64_t hash, uint32_t pack);

// Reads `path` (a missing file is empty) and cuts it back to its last closing line, so that
// appending continues after the last whole game. False with a message when it cannot be read or cut.
bool OpenTrainingFile(const std::filesystem::path& path, CTrainingFileState& state, std::string& error);
// Appends the text and flushes it to the disk; false with a message on failure.
bool AppendTrainingText(const std::filesystem::path& path, std::string_view text, std::string& error);

}  // namespace marovan
