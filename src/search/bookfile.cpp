// The book file: a 32-byte magic, the registered-position count, then the tree in pre-order (a
// node's move count, its 10-byte move records, then its children in the same order).
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/book.h"

namespace marovan {

namespace {

// The magic is compared with sizeof kMagic bytes, so its terminating NUL is part of what a file
// must match.
constexpr char kMagic[] = "MAROVAN BOOK VER3.0";
// The header is the magic followed by zero bytes up to 32; the 4-byte position count comes right
// after it.
constexpr size_t kHeaderBytes = 32;
// Record layout: source kind, source square, destination square, promotion flag, class, wins (u16
// little-endian), losses (u16 little-endian), value (signed byte).
constexpr size_t kRecordBytes = 10;
// The read limit passed to ReadFileBytes: 1 GiB.
constexpr size_t kMaxBookFileBytes = size_t{1} << 30;

// Each fault other than kNone has its own log line in LoadBytes's fail lambda; kNone means go on.
enum class LoadFault { kNone, kShort, kFormat, kConvert, kArena };

// Little-endian: the bytes 0x34 0x12 give 0x1234. The caller must already have checked that pos +
// 1 is in range.
uint16_t ReadU16(const std::string& b, size_t pos) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[pos]) | static_cast<uint8_t>(b[pos + 1]) << 8);
}

// Writes the low byte first, the inverse of ReadU16.
void PutU16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

}  // namespace

// Size and number are captured first so that every failure path re-initialises the book with the
// same arena size and book number.
bool CBook::LoadBytes(const std::string& bytes) {
    const size_t size = m_nSize;
    const int number = m_nNumber;
    auto fail = [&](LoadFault fault) {
        switch (fault) {
            case LoadFault::kShort:
                OutputError("      ... 読めません\r\n");
                break;
            case LoadFault::kFormat:
                OutputError("      ... 定跡ファイルフォーマットが異なります\r\n");
                break;
            case LoadFault::kConvert:
                OutputError("    LoadNode(): 指し手変換エラー\r\n");
                break;
            case LoadFault::kArena:
                OutputError("      ... 指し手保存領域の確保時にエラー\r\n");
                break;
            case LoadFault::kNone:
                break;
        }
        Init(size, number);  // a failed load leaves the book empty
        return false;
    };
    // A failed Init returns false without a log line of its own.
    if (!IsReady() && !Init(size, number)) return false;
    if (bytes.size() < kHeaderBytes) return fail(LoadFault::kShort);
    // find_first_not_of looks for a nonzero byte at or after the magic's NUL. A nonzero byte at
    // offset 31 gives 31 < 32, which is a format fault; all-zero padding gives npos, or a position
    // past the header.
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
        bytes.find_first_not_of('\0', sizeof kMagic) < kHeaderBytes) {
        return fail(LoadFault::kFormat);
    }
    // The position count needs 4 more bytes after the 32-byte header.
    if (bytes.size() < kHeaderBytes + 4) return fail(LoadFault::kShort);
    uint32_t count = 0;
    // Reads the count little-endian from its highest byte down: the bytes 01 00 00 00 give 1.
    for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<uint8_t>(bytes[kHeaderBytes + i]);
    Output(Format("定跡ファイル エントリー数 [%u]\r\n", count));

    // Empties the book before the tree is read into it.
    Init(size, number);
    // The moves are replayed on this board, so each record is checked in the position it belongs
    // to.
    auto board = std::make_unique<CBoard>();
    if (!StartBoard(*board)) return fail(LoadFault::kFormat);
    size_t pos = kHeaderBytes + 4;

    // Reads one node's count and records at pos into `node`, each move checked on the board.
    auto readNode = [&](CBookNode& node) {
        // A node whose count byte is missing means the file ended early.
        if (pos >= bytes.size()) return LoadFault::kShort;
        const int n = static_cast<uint8_t>(bytes[pos++]);
        // A zero count reads no records and takes nothing from the arena.
        if (n == 0) return LoadFault::kNone;
        // pos is at most bytes.size() here, so the subtraction cannot wrap. All n records must be
        // present before any is read.
        if (bytes.size() - pos < n * kRecordBytes) return LoadFault::kShort;
        // The capacity is rounded up to a multiple of 8: n = 3 gives 8, n = 9 gives 16, and n =
        // 255 gives 256, which fits in uint16.
        const int capacity = (n + 7) / 8 * 8;
        void* array = Allocate(sizeof(CBookMove) * capacity);
        if (array == nullptr) return LoadFault::kArena;
        // The node keeps an offset into the arena rather than a pointer; Moves(node) turns it back
        // into the array.
        node.m_nMoves = static_cast<uint32_t>(static_cast<uint8_t*>(array) - m_pArena.get());
        node.m_nCapacity = static_cast<uint16_t>(capacity);
        node.m_nCount = static_cast<uint8_t>(n);
        CBookMove* moves = Moves(node);
        for (int i = 0; i < n; ++i, pos += kRecordBytes) {
            CBookMove& m = moves[i];
            // Resets the fields that no record byte sets, such as the child node.
            m = CBookMove{};
            m.m_nSrcKind = static_cast<uint8_t>(bytes[pos]);
            m.m_nSrcPos = static_cast<uint8_t>(bytes[pos + 1]);
            m.m_nAfterPos = static_cast<uint8_t>(bytes[pos + 2]);
            m.m_bAfterNari = static_cast<uint8_t>(bytes[pos + 3]);
            m.m_nClass = static_cast<uint8_t>(bytes[pos + 4]);
            m.m_nWin = ReadU16(bytes, pos + 5);
            m.m_nLose = ReadU16(bytes, pos + 7);
            m.m_nValue = static_cast<int8_t>(bytes[pos + 9]);
            // Range checks before conversion. The kind must be below kKindNum, the source must be
            // in hand or on a board square, the destination must be on a board square, the
            // promotion flag must be 0 or 1, and the class must be at most kBookNormal.
            if (m.m_nSrcKind >= kKindNum || (m.m_nSrcPos != kInHand && !IsBoardSquare(m.m_nSrcPos)) ||
                !IsBoardSquare(m.m_nAfterPos) || m.m_bAfterNari > 1 || m.m_nClass > kBookNormal) {
                return LoadFault::kFormat;
            }
            CSST converted;
            // Only success matters here; the converted move is discarded.
            if (ConvertBookMove(*board, m, converted) != BookConvert::kOk) return LoadFault::kConvert;
        }
        return LoadFault::kNone;
    };

    // A frame holds a node on the current path, the index of its next child, and the undo data and
    // move that led into it, so popping the frame restores the board.
    struct Frame {
        CBookNode* m_pNode;
        int m_nNext;
        CUndoInfo m_Undo;
        CSST m_Move;
    };
    std::vector<Frame> stack;
    // The root's records are checked on the start board before the walk begins.
    if (LoadFault f = readNode(*Root()); f != LoadFault::kNone) return fail(f);
    stack.push_back({Root(), 0, {}, {}});
    while (!stack.empty()) {
        Frame& f = stack.back();
        // Every child of this node is done. The move that led here is taken back (the root has
        // none), and the walk returns to the parent.
        if (f.m_nNext >= f.m_pNode->m_nCount) {
            if (stack.size() > 1) board->Undo(f.m_Undo, f.m_Move);
            stack.pop_back();
            continue;
        }
        // The index is advanced before descending, so that this child is not visited again when
        // the walk returns.
        CBookMove& bm = Moves(*f.m_pNode)[f.m_nNext++];
        // The stack size is the depth of the node whose move is being followed; paths longer than
        // kBookMaxDepth are rejected.
        if (stack.size() > static_cast<size_t>(kBookMaxDepth)) return fail(LoadFault::kFormat);
        CSST move;
        // readNode already converted this record successfully in this same position, so the result
        // is not checked again.
        ConvertBookMove(*board, bm, move);
        // The undo data is taken before Move, so that popping the child's frame restores this
        // position.
        const CUndoInfo undo = board->SaveUndo();
        board->Move(move);
        // The child's records are read after its move is played, so they are checked in the
        // child's position.
        if (LoadFault fault = readNode(bm.m_Child); fault != LoadFault::kNone) return fail(fault);
        stack.push_back({&bm.m_Child, 0, undo, move});
    }
    // Bytes left over after the tree make the file invalid.
    if (pos != bytes.size()) return fail(LoadFault::kFormat);
    // The position count comes from the header as it stands; it is not recounted from the tree.
    m_nPositions = count;
    Output(Format("定跡(%d:%s)　登録局面数：%d    領域使用率：%d%%\r\n", m_nNumber, Name(), Positions(),
                  FillPercent()));
    return true;
}

// A missing file empties the book, just as a failed load does.
bool CBook::Load(const std::filesystem::path& path) {
    Output(Format("定跡ファイルをロードします [%s]\r\n", path.string().c_str()));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Output("      ... ファイルが開けません\r\n");
        Init(m_nSize, m_nNumber);
        return false;
    }
    std::string bytes, error;
    // A book file is never larger than its arena holds; a device or a huge file is not a book.
    if (!ReadFileBytes(path, kMaxBookFileBytes, bytes, &error)) {
        OutputError("      ... 読めません\r\n");
        Init(m_nSize, m_nNumber);
        return false;
    }
    // The header is logged as text up to its first NUL, and strnlen keeps the read within the 32
    // bytes.
    if (bytes.size() >= kHeaderBytes) {
        Output(Format("定跡ファイルヘッダ [%s]\r\n",
                      std::string(bytes.data(), strnlen(bytes.data(), kHeaderBytes)).c_str()));
    }
    return LoadBytes(bytes);
}

// Produces exactly the layout that LoadBytes accepts: magic, zero padding to 32, the little-endian
// count, then the tree in pre-order.
std::string CBook::SaveBytes() const {
    // Starts with 32 zero bytes, so the padding after the magic is zero, as LoadBytes requires.
    std::string out(kHeaderBytes, '\0');
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    // The count is written low byte first, matching the loader's little-endian read.
    for (int i = 0; i < 4; ++i) out += static_cast<char>(m_nPositions >> (8 * i) & 0xff);
    // Without an arena, the tree is a single zero count byte: a root with no moves.
    if (!IsReady()) {
        out += '\0';
        return out;
    }
    // The field order here mirrors the field order in readNode.
    auto writeNode = [&](const CBookNode& node) {
        out += static_cast<char>(node.m_nCount);
        const CBookMove* moves = Moves(node);
        for (int i = 0; i < node.m_nCount; ++i) {
            const CBookMove& m = moves[i];
            out += static_cast<char>(m.m_nSrcKind);
            out += static_cast<char>(m.m_nSrcPos);
            out += static_cast<char>(m.m_nAfterPos);
            out += static_cast<char>(m.m_bAfterNari);
            out += static_cast<char>(m.m_nClass);
            PutU16(out, m.m_nWin);
            PutU16(out, m.m_nLose);
            out += static_cast<char>(m.m_nValue);
        }
    };
    struct Frame {
        const CBookNode* m_pNode;
        int m_nNext;
    };
    // The root is written before the walk. Each child is written as it is entered, so a node's
    // count and records are followed by its whole subtree before its next sibling.
    std::vector<Frame> stack{{Root(), 0}};
    writeNode(*Root());
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.m_nNext >= f.m_pNode->m_nCount) {
            stack.pop_back();
            continue;
        }
        const CBookNode& child = Moves(*f.m_pNode)[f.m_nNext++].m_Child;
        writeNode(child);
        stack.push_back({&child, 0});
    }
    return out;
}

bool CBook::Save(const std::filesystem::path& path) const {
    Output(Format("定跡ファイルをセーブします [%s]\r\n", path.string().c_str()));
    // Written beside the old file and renamed over it, so that a failed write leaves the old book.
    std::filesystem::path temp = path;
    temp += ".tmp";
    // The bytes are built in full before the file is opened.
    const std::string bytes = SaveBytes();
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            OutputError("      ... ファイルが開けません\r\n");
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the fail check makes flush errors count as a failed write.
        out.close();
        if (out.fail()) {
            OutputError("      ... 書き込めません\r\n");
            std::error_code ec;
            // The partial temporary file is removed; the old book is untouched.
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // The rename replaces the old file only after the new bytes were fully written.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        OutputError("      ... 書き込めません\r\n");
        std::filesystem::remove(temp, ec);
        return false;
    }
    Output("定跡ファイルをセーブしました\r\n");
    return true;
}

}  // namespace marovan
