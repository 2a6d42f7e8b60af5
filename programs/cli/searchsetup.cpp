#include "cli/searchsetup.h"

#include <cstdio>
#include <cstdlib>

#include "board/handicap.h"
#include "board/sfen.h"
#include "platform/bigstackthread.h"
#include "platform/infowindow.h"

namespace marovan::cli {

bool TakeSetupOption(const std::vector<std::string>& args, size_t& i, CSearchSetupArgs& out, bool& bad) {
    const std::string& a = args[i];
    bad = false;
    if (a == "--sfen") {
        if (out.m_bHaveSfen || i + 1 >= args.size()) {
            bad = true;
            return true;
        }
        out.m_bHaveSfen = true;
        out.m_Sfen = args[++i];
        // An unquoted SFEN arrives as several words: take them up to the next option.
        while (i + 1 < args.size() && !args[i + 1].starts_with("--")) out.m_Sfen += ' ' + args[++i];
        return true;
    }
    if (a == "--moves") {
        while (i + 1 < args.size() && !args[i + 1].starts_with("--")) out.m_Moves.push_back(args[++i]);
        return true;
    }
    if (a == "--hash") {
        char* end = nullptr;
        const long v = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : 0;
        if (i + 1 >= args.size() || *end != '\0' || v < 1 || v > 1200) {
            std::fprintf(stderr, "marovan-cli: --hash must be 1..1200 (MB)\n");
            bad = true;
            return true;
        }
        ++i;
        out.m_nHashMB = static_cast<int>(v);
        return true;
    }
    if (a == "--data") {
        if (i + 1 >= args.size()) {
            bad = true;
            return true;
        }
        out.m_Data = args[++i];
        return true;
    }
    if (a == "--log") {
        out.m_bLog = true;
        TheInfoWindow().SetOutputLevel(9);
        return true;
    }
    return false;
}

bool ReadSearchPosition(const CSearchSetupArgs& args, CBoard& start, CSSTBase& moves) {
    // The reader has written its one error line.
    if (!(args.m_bHaveSfen ? ReadSFEN(start, args.m_Sfen) : SetHandicap(start, 0))) return false;
    start.CommitMoves();
    auto board = std::make_unique<CBoard>(start);
    for (const std::string& text : args.m_Moves) {
        CSST m;
        if (!ReadUsiMove(*board, text, m)) {
            std::fprintf(stderr, "marovan-cli: move %d '%s' is not a legal move in this position\n",
                         board->m_nTesuu + 1, text.c_str());
            return false;
        }
        if (moves.Size() >= moves.Capacity()) {
            std::fprintf(stderr, "marovan-cli: too many moves\n");
            return false;
        }
        moves.Add(m);
        board->Move(m);
        board->CommitMoves();
    }
    return true;
}

bool RunSearchThread(const std::function<void()>& body, size_t& stackUsed) {
    stackUsed = 0;
    if (!RunWithStack(kSearchStackBytes, body, &stackUsed)) {
        std::fprintf(stderr, "marovan-cli: cannot start the search thread\n");
        return false;
    }
    return true;
}

}  // namespace marovan::cli
