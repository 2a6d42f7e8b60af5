/*
 * Counts wins per king formation in a fixed table of kCells cells with linear probing, keyed by a
 * side's king-area key and the side. Init allocates the cells and must run first; without them the
 * other methods do nothing. Games add counts through AddFormation, a file fills the table through
 * LoadBytes, Insert and then Recount, and SaveBytes writes cells sorted by key. Lookup gives the
 * evaluation one cell's counts with m_nUsed / m_nTotal as normaliser.
 */
#include "eval/openingtable.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <utility>
#include <vector>

#include "board/board.h"
#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// A file we wrote holds at most one record a cell; twice that leaves room for hand-joined files and
// still refuses a device or a huge file before it is read.
constexpr size_t kFileLimit =
    COpeningTable::kHeaderSize + COpeningTable::kRecordSize * size_t{COpeningTable::kCells} * 2;

// Little-endian: bytes 0x34 0x12 read with bytes = 2 give 0x1234.
uint64_t ReadLE(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

// The inverse of ReadLE: low byte first.
void WriteLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

// A failed allocation leaves m_pCells null, which the other methods check.
bool COpeningTable::Init() {
    m_pCells.reset(new (std::nothrow) COpeningCell[kCells]);
    if (!m_pCells) {
        OutputError("COpeningTable::Init() 領域確保エラー\r\n");
        return false;
    }
    Clear();
    Output(Format("序盤局面表ハッシュサイズ:%dMB セル数:%d セルサイズ：%dBytes\r\n",
                  int(kCells * sizeof(COpeningCell) >> 20), kCells, int(sizeof(COpeningCell))));
    return true;
}

void COpeningTable::Clear() {
    m_nUsed = 0;
    m_nTotal = 0;
    if (!m_pCells) {
        OutputError("COpeningCell::Clear() 初期化を行う前にクリアしようとした\r\n");
        return;
    }
    std::fill(m_pCells.get(), m_pCells.get() + kCells, COpeningCell{});
}

// Probes from key % kCells onward, wrapping round, and returns the cell holding this key and side
// or the first empty cell, where the pair would go; null only when every cell holds another pair.
// Only Clear empties cells, so probe chains never break.
const COpeningCell* COpeningTable::Find(uint64_t key, int side) const {
    if (!m_pCells) return nullptr;
    const int home = static_cast<int>(key % kCells);
    for (int i = 0; i < kCells; ++i) {
        const COpeningCell& cell = m_pCells[(home + i) % kCells];
        if (cell.Empty() || (cell.m_nKey == key && cell.m_nSide == side)) return &cell;
    }
    return nullptr;
}

COpeningCell* COpeningTable::Find(uint64_t key, int side) {
    return const_cast<COpeningCell*>(std::as_const(*this).Find(key, side));
}

void COpeningTable::AddFormation(const CBoard& board, int side, OpeningResult result) {
    const uint64_t key = board.KingAreaKeyOwn(side);
    // A zero key means the side has no formation to count.
    if (key == 0) return;
    COpeningCell* cell = Find(key, side);
    if (cell == nullptr) return;
    // Each game adds 2: kBlackWon gives black 2 and white 0, kWhiteWon the reverse, any other
    // result 1 each.
    const int black = result == OpeningResult::kBlackWon ? 2 : result == OpeningResult::kWhiteWon ? 0 : 1;
    const int white = 2 - black;
    if (cell->Empty()) {
        // A full table drops new formations but still counts existing ones.
        if (IsFull()) return;
        cell->m_nKey = key;
        cell->m_nSide = static_cast<uint8_t>(side);
        ++m_nUsed;
    }
    // A count grows only while below kWeightCap, so it can end 1 above it; m_nTotal grows anyway
    // until Recount sums the cells.
    if (cell->m_nBlack < kWeightCap) cell->m_nBlack = static_cast<uint16_t>(cell->m_nBlack + black);
    if (cell->m_nWhite < kWeightCap) cell->m_nWhite = static_cast<uint16_t>(cell->m_nWhite + white);
    m_nTotal += black + white;
}

// Sets counts rather than adding, so a key repeated in a file keeps its last record; m_nTotal is
// left to Recount.
void COpeningTable::Insert(uint64_t key, int side, int black, int white) {
    COpeningCell* cell = Find(key, side);
    if (cell == nullptr) return;
    if (cell->Empty()) {
        if (IsFull()) return;
        cell->m_nKey = key;
        cell->m_nSide = static_cast<uint8_t>(side);
        ++m_nUsed;
    }
    cell->m_nBlack = static_cast<uint16_t>(black);
    cell->m_nWhite = static_cast<uint16_t>(white);
}

bool COpeningTable::Load(const std::filesystem::path& path) {
    Output(Format("序盤局面表ファイルをロードします [%s]\r\n", path.string().c_str()));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Clear();
        OutputError("      ... ファイルが開けません\r\n");
        return false;
    }
    std::string bytes, why;
    if (!ReadFileBytes(path, kFileLimit, bytes, &why)) {
        Clear();
        OutputError("      ... 読めません\r\n");
        if (!why.empty()) OutputError("      ... " + why + "\r\n");
        return false;
    }
    return LoadBytes(bytes);
}

// Clearing first means any failure leaves an empty table, not part of the old one.
bool COpeningTable::LoadBytes(std::string_view bytes) {
    Clear();
    if (!m_pCells) return false;
    if (bytes.size() < kHeaderSize) {
        OutputError("      ... 読めません\r\n");
        return false;
    }
    const std::string_view header = bytes.substr(0, kHeaderSize);
    // The header as text for the log: a foreign file's bytes are shown as dots.
    std::string shown(header.substr(0, header.find('\0')));
    for (char& c : shown) {
        if (c < 0x20 || c > 0x7e) c = '.';
    }
    Output(Format("序盤局面表ファイルヘッダ [%s]\r\n", shown.c_str()));
    // The header must equal kMagic padded with zero bytes to kHeaderSize.
    std::string magic(kHeaderSize, '\0');
    std::memcpy(magic.data(), kMagic, std::strlen(kMagic));
    if (header != magic) {
        OutputError("      ... 序盤局面表ファイルフォーマットが異なります\r\n");
        return false;
    }
    // Record layout, little-endian: key at offset 0 (8 bytes), black count at 8 (2), white count
    // at 10 (2), side at 12 (1).
    const size_t count = (bytes.size() - kHeaderSize) / kRecordSize;
    int badSides = 0;
    for (size_t i = 0; i < count; ++i) {
        const char* p = bytes.data() + kHeaderSize + i * kRecordSize;
        const int side = static_cast<uint8_t>(p[12]);
        // Side 255 would enter as a counted cell that looks empty.
        if (side != 0 && side != 1) {
            // Only the first 10 bad records are listed; the total follows after the loop.
            if (++badSides <= 10)
                OutputError(Format("      ... %zu番目のレコードの手番が不正です:%d\r\n", i + 1, side));
            continue;
        }
        Insert(ReadLE(p, 8), side, static_cast<int>(ReadLE(p + 8, 2)), static_cast<int>(ReadLE(p + 10, 2)));
    }
    if (badSides > 10)
        OutputError(Format("      ... 手番が不正なレコード 計%d件を読み飛ばしました\r\n", badSides));
    if ((bytes.size() - kHeaderSize) % kRecordSize != 0)
        OutputError(Format("      ... 最後のレコードが途中で切れています (%zuバイト) 読み飛ばしました\r\n",
                           (bytes.size() - kHeaderSize) % kRecordSize));
    // A key the file repeats is held once: the total is that of the cells, which the evaluation's
    // frequency compares against.
    Recount();
    Output("序盤局面表 " + StatsText() + "\r\n");
    return true;
}

// One record per non-empty cell whose total reaches kSavedTotalMin, in the layout LoadBytes reads.
std::string COpeningTable::SaveBytes() const {
    std::vector<const COpeningCell*> saved;
    if (m_pCells) {
        for (int i = 0; i < kCells; ++i) {
            const COpeningCell& cell = m_pCells[i];
            if (!cell.Empty() && cell.Total() >= kSavedTotalMin) saved.push_back(&cell);
        }
    }
    // Key order: the file does not depend on where probing put a cell, so a load and a save give
    // back the same bytes.
    std::sort(saved.begin(), saved.end(), [](const COpeningCell* a, const COpeningCell* b) {
        return a->m_nKey != b->m_nKey ? a->m_nKey < b->m_nKey : a->m_nSide < b->m_nSide;
    });
    std::string out(kHeaderSize, '\0');
    std::memcpy(out.data(), kMagic, std::strlen(kMagic));
    out.reserve(kHeaderSize + saved.size() * kRecordSize);
    for (const COpeningCell* cell : saved) {
        WriteLE(out, cell->m_nKey, 8);
        WriteLE(out, cell->m_nBlack, 2);
        WriteLE(out, cell->m_nWhite, 2);
        WriteLE(out, cell->m_nSide, 1);
    }
    return out;
}

// Writes path + ".tmp" and renames it over the target, so a failed write leaves the old file and
// the temporary one is removed.
bool COpeningTable::Save(const std::filesystem::path& path) const {
    Output("序盤局面表をファイルにセーブします\r\n");
    std::filesystem::path temp = path;
    temp += ".tmp";
    const std::string bytes = SaveBytes();
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            OutputError("      ... " + path.string() + " ファイルが開けません\r\n");
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Checked after close so that errors in flushing the last bytes are caught too.
        if (!out) {
            std::filesystem::remove(temp, ec);
            OutputError("      ... " + path.string() + " 書き込めません\r\n");
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        OutputError("      ... " + path.string() + " 書き込めません\r\n");
        return false;
    }
    Output("序盤局面表をファイルにセーブしました\r\n");
    return true;
}

void COpeningTable::Recount() {
    m_nUsed = 0;
    m_nTotal = 0;
    if (!m_pCells) return;
    for (int i = 0; i < kCells; ++i) {
        if (m_pCells[i].Empty()) continue;
        ++m_nUsed;
        m_nTotal += m_pCells[i].Total();
    }
}

std::string COpeningTable::StatsText() const {
    int largest = 0;
    if (m_pCells) {
        for (int i = 0; i < kCells; ++i) largest = std::max(largest, m_pCells[i].Total());
    }
    const int64_t average = m_nUsed > 0 ? m_nTotal / m_nUsed : 0;
    // The percentage is computed in 64 bits before dividing by kCells.
    return Format("登録局面数:%d 総カウント合計:%lld 使用率:%d%% 最大:%d 平均:%lld", m_nUsed,
                  static_cast<long long>(m_nTotal), int(int64_t{m_nUsed} * 100 / kCells), largest,
                  static_cast<long long>(average));
}

bool COpeningTable::Lookup(const CBoard& board, int side, COpeningLookup& out) const {
    out = COpeningLookup{};
    const uint64_t key = board.KingAreaKeyOwn(side);
    // An empty table gives no answer, which also keeps the normaliser from dividing by zero.
    if (key == 0 || m_nTotal <= 0) return false;
    const COpeningCell* cell = Find(key, side);
    if (cell == nullptr || cell->Empty()) return false;
    out.m_nBlack = cell->m_nBlack;
    out.m_nWhite = cell->m_nWhite;
    // The reciprocal of the average count per used cell: 1000 cells totalling 50000 give 0.02.
    out.m_dNormalise = static_cast<double>(m_nUsed) / static_cast<double>(m_nTotal);
    return true;
}

}  // namespace marovan
