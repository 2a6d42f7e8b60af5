#pragma once
// The start positions of engine-against-engine series ("EvenBoard.txt"): every position of the
// even-game book with 先手 to move after at least 11 moves, reached through usable book moves,
// each once (side, hash and hand), shuffled by the shared random generator.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/sst.h"

namespace marovan {

class CBook;

inline constexpr const char* kEvenBoardFile = "EvenBoard.txt";
// The shuffle's seed unless one is given: the same seed gives the same file.
inline constexpr uint32_t kEvenBoardSeed = 1;

struct CEvenBoardPosition {
    std::string m_Diagram;
    std::vector<CSST> m_Moves;  // from the standard start
    int m_nTesuu = 0;
    uint64_t m_nHash = 0;
    uint32_t m_nMochigomaPack = 0;
    int m_nSide = 0;
};

class CEvenBoard {
public:
    static constexpr int kMaxPositions = 10000;
    static constexpr int kMinMoves = 11;

    // Walks the book from the standard start position. `progress` sees "%d/%d" after each stored
    // position (may be empty). Returns the number of positions.
    int Collect(const CBook& book, const std::function<void(const std::string&)>& progress = {});
    // Swaps position i with position random() mod n, for i = 0..n-1.
    void Shuffle(const std::function<int()>& random);

    // Drops all but the first `count` positions.
    void Keep(int count) {
        if (count >= 0 && static_cast<size_t>(count) < m_Positions.size()) m_Positions.resize(count);
    }
    const std::vector<CEvenBoardPosition>& Positions() const { return m_Positions; }
    // The log lines of the walk and the shuffle.
    const std::string& Text() const { return m_Text; }

    // "EvenBoard.txt": a <BOARD> diagram and its number, move number and hash per position.
    std::string FileText() const;
    // One line of USI moves from the start position per position, as the match scripts read their
    // openings.
    std::string OpeningsText() const;

private:
    std::vector<CEvenBoardPosition> m_Positions;
    std::string m_Text;
};

}  // namespace marovan
