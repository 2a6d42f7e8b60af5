/*
 * Reads and writes the learner's training-position file. Lines come from TrainingLine and
 * TrainingDoneLine and are added with AppendTrainingText. ParseTrainingFile takes a position into
 * the state only once a later #done line closes it, and it records where that closing line ends.
 * OpenTrainingFile parses the whole file and cuts it back to that point, so later appends start
 * right after the last whole game.
 */
#include "app/trainingfile.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/filebytes.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// A training file of the whole corpus stays far below this.
constexpr size_t kTrainingFileLimit = size_t{1} << 31;

// Splits at every tab. Adjacent tabs give empty fields, and a line with no tab gives one field:
// "a\t\tb" yields three fields, and an empty line yields one empty field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// Only the three texts TrainingLine writes are accepted. "1.0" is refused, and its line counts as
// bad.
bool ReadResult(std::string_view text, double& out) {
    if (text == "1")
        out = 1;
    else if (text == "0.5")
        out = 0.5;
    else if (text == "0")
        out = 0;
    else
        return false;
    return true;
}

bool ReadPly(std::string_view text, int& out) {
    // One to four digits with no sign, so the value lies in 0..9999 and cannot overflow.
    if (text.empty() || text.size() > 4) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::string TrainingKey(uint64_t hash, uint32_t pack) {
    // Zero-padded lowercase hex of 16 + 8 = 24 characters, the length ParseTrainingFile requires
    // of a key field.
    return Format("%016llx%08x", static_cast<unsigned long long>(hash), pack);
}

std::string TrainingLine(const CTrainingPosition& p) {
    const char* r = p.m_fResult == 1 ? "1" : p.m_fResult == 0 ? "0" : "0.5";
    return p.m_Sfen + "\t" + r + "\t" + p.m_Game + "\t" + std::to_string(p.m_nPly) + "\t" + p.m_Key + "\n";
}

std::string TrainingDoneLine(const std::string& game, int count) {
    return "#done\t" + game + "\t" + std::to_string(count) + "\n";
}

CTrainingFileState ParseTrainingFile(std::string_view text) {
    CTrainingFileState state;
    std::vector<CTrainingPosition> open;  // lines of the game not closed yet
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) break;  // a torn last line
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> f = SplitTabs(line);
        // A closing line moves every position read since the previous closing line into the state,
        // whatever GAME those positions name. It also sets the closed length to just past this
        // line's newline.
        if (f.size() == 3 && f[0] == "#done") {
            state.m_DoneGames.insert(std::string(f[1]));
            for (CTrainingPosition& p : open) {
                state.m_Keys.insert(p.m_Key);
                state.m_Positions.push_back(std::move(p));
            }
            open.clear();
            state.m_nClosedBytes = pos;
            continue;
        }
        CTrainingPosition p;
        // A malformed line is counted and skipped, but it does not end the open game.
        if (f.size() != 5 || f[0].empty() || !ReadResult(f[1], p.m_fResult) || f[2].empty() ||
            !ReadPly(f[3], p.m_nPly) || f[4].size() != 24) {
            ++state.m_nBadLines;
            continue;
        }
        p.m_Sfen = f[0];
        p.m_Game = f[2];
        p.m_Key = f[4];
        open.push_back(std::move(p));
    }
    return state;
}

bool OpenTrainingFile(const std::filesystem::path& path, CTrainingFileState& state, std::string& error) {
    // Cleared first, so a missing file or a failed read leaves an empty state.
    state = {};
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::string bytes;
    if (!ReadFileBytes(path, kTrainingFileLimit, bytes, &error)) return false;
    state = ParseTrainingFile(bytes);
    // Example: a 900-byte file whose last closing line ends at byte 850 is cut to 850. A file with
    // no closing line is cut to empty.
    if (state.m_nClosedBytes < bytes.size()) {
        std::filesystem::resize_file(path, state.m_nClosedBytes, ec);
        if (ec) {
            error = path.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool AppendTrainingText(const std::filesystem::path& path, std::string_view text, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "ab"), &std::fclose);
    const bool written = out && std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
    // The stream is released and closed here so that a failing close, which writes the buffered
    // bytes, counts as failure. When opening or writing failed, this close is skipped and the
    // deleter closes the stream.
    if (!written || std::fclose(out.release()) != 0) {
        error = path.string() + " に書き込めません";
        return false;
    }
    return true;
}

}  // namespace marovan
