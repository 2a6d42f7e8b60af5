/*
 * Reads and writes the four parameter sets of CShogiParamManager as files "ShogiParam_<name>.dat"
 * in the data directory, each holding the set's 16-bit values low byte first, in table order, with
 * no header. Sets 0..2 are the phase sets and set 3 the position set; Values, Name and Clear pick
 * one by number. Reading and writing both walk the set's array table through ForEachBlock, making
 * one read or write per block. ReadParam clears the set and renames it before opening the file, so
 * a file that cannot be opened leaves the set all zero under the new name.
 */
#include "eval/param.h"

#include <algorithm>
#include <fstream>

#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The arrays of one set, grouped into the blocks that are read and written with one call each.
template <size_t N>
void ForEachBlock(const std::array<CParamArray, N>& arrays, auto&& fn) {
    // Only neighbouring arrays with the same block number merge, and Laid gives them contiguous
    // offsets. Example: OU_SAFE_EMPTY_INNER and OU_SAFE_EMPTY_OUTER share block 10, so fn gets
    // INNER's offset and 12 values.
    size_t i = 0;
    while (i < N) {
        size_t j = i;
        int values = 0;
        while (j < N && arrays[j].m_nBlock == arrays[i].m_nBlock) values += arrays[j++].Size();
        fn(arrays[i].m_nOffset, values);
        i = j;
    }
}

// Every other number counts as a phase set and indexes m_Phase directly, so callers must keep set
// within 0..3.
bool IsPosition(int set) { return set == CShogiParamManager::kPositionSet; }

}  // namespace

const CParamArray* FindParamArray(bool position, std::string_view name) {
    if (position) {
        for (const CParamArray& a : kPositionArrays) {
            if (name == a.m_pszName) return &a;
        }
    } else {
        for (const CParamArray& a : kPhaseArrays) {
            if (name == a.m_pszName) return &a;
        }
    }
    return nullptr;
}

CShogiParamManager::CShogiParamManager(std::filesystem::path dataDir) : m_DataDir(std::move(dataDir)) {
    // The sets carry their default names before any file is read.
    for (int i = 0; i < 3; ++i) m_Phase[i].m_strName = kSetNames[i];
    m_Pos.m_strName = kSetNames[kPositionSet];
}

std::filesystem::path CShogiParamManager::ParamPath(const std::filesystem::path& dataDir,
                                                    std::string_view name) {
    return dataDir / ("ShogiParam_" + std::string(name) + ".dat");
}

std::span<int16_t> CShogiParamManager::Values(int set) {
    if (IsPosition(set)) return m_Pos.m_Values;
    return m_Phase[set].m_Values;
}

std::span<const int16_t> CShogiParamManager::Values(int set) const {
    if (IsPosition(set)) return m_Pos.m_Values;
    return m_Phase[set].m_Values;
}

const std::string& CShogiParamManager::Name(int set) const {
    return IsPosition(set) ? m_Pos.m_strName : m_Phase[set].m_strName;
}

void CShogiParamManager::Clear(int set) {
    if (IsPosition(set)) {
        m_Pos.Clear();
    } else {
        m_Phase[set].Clear();
    }
}

// A failed set does not stop the loop, so every set is tried.
bool CShogiParamManager::Load() {
    bool ok = true;
    for (int set = 0; set < 4; ++set) {
        if (!ReadParam(set, kSetNames[set])) {
            OutputError(
                Format("CShogiParamManager() : パラメータが正常に読めませんでした[%s]\r\n", kSetNames[set]));
            ok = false;
        }
    }
    return ok;
}

bool CShogiParamManager::ReadParam(std::string_view name) {
    // The whole name is passed on, so "P0_" reads set 0 from ShogiParam_P0_.dat. Names like "P3"
    // or "p0" return false and touch no set.
    if (name.size() < 2 || name[0] != 'P') return false;
    switch (name[1]) {
        case '0':
            return ReadParam(0, name);
        case '1':
            return ReadParam(1, name);
        case '2':
            return ReadParam(2, name);
        case 'C':
            return ReadParam(kPositionSet, name);
        default:
            return false;
    }
}

bool CShogiParamManager::ReadParam(int set, std::string_view name) {
    // This check is needed because IsPosition treats any number but 3 as a phase set.
    if (set < 0 || set > kPositionSet) return false;
    Clear(set);
    if (IsPosition(set)) {
        m_Pos.m_strName = name;
    } else {
        m_Phase[set].m_strName = name;
    }
    const std::filesystem::path path = ParamPath(m_DataDir, name);
    // A longer file is read as far as the sets go; the rest is not looked at.
    const size_t expected = static_cast<size_t>(IsPosition(set) ? kPositionSetValues : kPhaseSetValues) * 2;
    std::string bytes;
    if (!ReadFileHead(path, expected, bytes, nullptr)) {
        OutputError(path.string() + " が開けませんでした\r\n");
        return false;
    }
    return ReadParamBytes(set, bytes);
}

bool CShogiParamManager::ReadParamBytes(int set, std::string_view bytes) {
    std::span<int16_t> values = Values(set);
    size_t at = 0;
    bool complete = true;
    auto readBlock = [&](int offset, int count) {
        const size_t want = static_cast<size_t>(count) * 2;
        // at never passes bytes.size(), since got is capped by what remains. Once one block is
        // short, every later block gets nothing and logs its own error line.
        const size_t got = std::min(want, bytes.size() - at);
        // Only whole values are taken; the rest of a short block stays zero.
        for (size_t i = 0; i + 1 < got; i += 2) {
            const auto lo = static_cast<uint8_t>(bytes[at + i]);
            const auto hi = static_cast<uint8_t>(bytes[at + i + 1]);
            // The casts keep the sign: bytes FF FF become -1.
            values[offset + i / 2] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
        }
        // A lone trailing byte is consumed too, though no value is taken from it.
        at += got;
        if (got < want) {
            OutputError("★★★ファイルサイズが想定外\r\n");
            complete = false;
        }
    };
    if (IsPosition(set)) {
        ForEachBlock(kPositionArrays, readBlock);
    } else {
        ForEachBlock(kPhaseArrays, readBlock);
    }
    return complete;
}

bool CShogiParamManager::SaveParam(int set, std::string_view name) {
    if (set < 0 || set > kPositionSet) return false;
    if (IsPosition(set)) {
        m_Pos.m_strName = name;
    } else {
        m_Phase[set].m_strName = name;
    }
    const std::filesystem::path path = ParamPath(m_DataDir, name);
    // Truncation empties the old file at once, so a failure part-way leaves it incomplete.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        OutputError(path.string() + " が開けませんでした\r\n");
        return false;
    }
    std::span<const int16_t> values = Values(set);
    std::vector<char> buffer;
    // Low byte first, the order readBlock expects.
    auto writeBlock = [&](int offset, int count) {
        buffer.resize(static_cast<size_t>(count) * 2);
        for (int i = 0; i < count; ++i) {
            const auto v = static_cast<uint16_t>(values[offset + i]);
            buffer[2 * i] = static_cast<char>(v & 0xff);
            buffer[2 * i + 1] = static_cast<char>(v >> 8);
        }
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    };
    if (IsPosition(set)) {
        ForEachBlock(kPositionArrays, writeBlock);
    } else {
        ForEachBlock(kPhaseArrays, writeBlock);
    }
    // Closing flushes the buffered data, so write errors show only after it.
    out.close();
    if (!out) {
        // A full disk must not pass for a saved learning result.
        OutputError(path.string() + " に書き込めませんでした\r\n");
        return false;
    }
    return true;
}

bool CShogiParamManager::SaveAll() {
    bool ok = true;
    for (int set = 0; set < 4; ++set) {
        // Each set is renamed, so Name(set) reports "P0_" and so on afterwards.
        if (!SaveParam(set, std::string(kSetNames[set]) + "_")) ok = false;
    }
    return ok;
}

void CShogiParamManager::Dump() const { Output(DumpText()); }

}  // namespace marovan
