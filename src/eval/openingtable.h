#pragma once
// The opening position table (序盤局面表): how often, and with which result, each king formation
// occurred in a collection of game records. A formation is the hash of the pieces in the 5 x 4 area
// round one side's king (CBoard::KingAreaKeyOwn). The table is filled from records by the builder
// (records/openingbuild.h), kept in "OpeningDB.dat", and read by the evaluation's T18.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "eval/openinglookup.h"

namespace marovan {

struct COpeningCell {
    uint64_t m_nKey = 0;    // formation hash
    uint16_t m_nBlack = 0;  // weight of 先手's wins
    uint16_t m_nWhite = 0;  // weight of 後手's wins
    uint8_t m_nSide = 255;  // side whose king the formation surrounds; 255 = empty cell
    bool Empty() const { return m_nSide == kEmptySide; }
    int Total() const { return m_nBlack + m_nWhite; }
    static constexpr uint8_t kEmptySide = 255;
};
static_assert(sizeof(COpeningCell) == 16);

// Game results as the builder passes them (the record readers' winner codes).
enum class OpeningResult { kNone = 0, kBlackWon = 1, kWhiteWon = 2 };

class COpeningTable : public IOpeningTable {
public:
    static constexpr int kCells = 262144;      // 4 MB of 16-byte cells
    static constexpr int kWeightCap = 65530;   // a weight at or above it grows no more
    static constexpr int kSavedTotalMin = 17;  // cells with a smaller total are not saved
    static constexpr size_t kHeaderSize = 32;
    static constexpr size_t kRecordSize = 13;  // key 8, Black 2, White 2, side 1
    static constexpr const char* kMagic = "MAROVAN OPENING DB VER1.0";
    static constexpr const char* kFileName = "OpeningDB.dat";

    // Allocates the cells, empties them and logs the size line. False, with an error line, when the
    // memory cannot be had.
    bool Init();
    bool IsReady() const { return m_pCells != nullptr; }
    // Empties every cell and zeroes the counters.
    void Clear();

    // The cell holding `key` for `side`, or the empty cell where it would go: linear probing from
    // key modulo the cell count, wrapping at the end, at most one pass. Null when the table has no
    // cells or the pass meets neither (a full table).
    COpeningCell* Find(uint64_t key, int side);
    const COpeningCell* Find(uint64_t key, int side) const;

    // Adds one game's 2 points for the formation round `side`'s king: 2 to the winner's weight, 1 to
    // each without a result. Nothing for no formation, or for a new one once the table is 90 % full.
    void AddFormation(const CBoard& board, int side, OpeningResult result);

    // Reads a table file over the current contents (the table is cleared first). False, with the
    // error line, when the file is missing, unreadable or not a table file; records after the
    // header that cannot be used are skipped with an error line and the rest is kept.
    bool Load(const std::filesystem::path& path);
    // The same over the bytes of a file.
    bool LoadBytes(std::string_view bytes);
    // Writes the cells whose two weights add up to more than 16, in key order, through a temporary
    // file renamed over the old one: a failed save leaves the old file as it was. False, with the
    // error line naming the path, on failure.
    bool Save(const std::filesystem::path& path) const;
    // The bytes Save writes.
    std::string SaveBytes() const;

    // Recounts the used cells and the total from the cells.
    void Recount();
    // "登録局面数:%d 総カウント合計:%lld 使用率:%d%% 最大:%d 平均:%d" (no line end).
    std::string StatsText() const;

    int Used() const { return m_nUsed; }
    int64_t Total() const { return m_nTotal; }
    const COpeningCell& Cell(int index) const { return m_pCells[index]; }

    bool Lookup(const CBoard& board, int side, COpeningLookup& out) const override;

private:
    bool IsFull() const { return int64_t{m_nUsed} * 10 >= int64_t{kCells} * 9; }
    void Insert(uint64_t key, int side, int black, int white);

    std::unique_ptr<COpeningCell[]> m_pCells;
    int m_nUsed = 0;
    // 262,144 cells of up to 131,070 each overflow 32 bits.
    int64_t m_nTotal = 0;
};

}  // namespace marovan
