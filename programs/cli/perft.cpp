// marovan-cli perft DEPTH [--sfen SFEN] [--moves M ...] [--gen legal|search] [--divide]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/movegen_perft.h"
#include "cli/command.h"

namespace marovan::cli {

namespace {

// --- minimal SFEN and USI move reading (until the shared reader is in) ---

constexpr const char* kSfenLetters = "KRBGSNLP";

int KindOfLetter(char c) {
    const char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (int k = 0; k < 8; ++k) {
        if (kSfenLetters[k] == u) return k;
    }
    return -1;
}

bool ReadSfen(const std::string& sfen, CBoard& b, std::string& error) {
    std::vector<std::string> f;
    size_t i = 0;
    while (i < sfen.size()) {
        while (i < sfen.size() && sfen[i] == ' ') ++i;
        size_t j = i;
        while (j < sfen.size() && sfen[j] != ' ') ++j;
        if (j > i) f.push_back(sfen.substr(i, j - i));
        i = j;
    }
    if (f.size() < 3) {
        error = "SFEN needs board, side and hands";
        return false;
    }
    b.m_nKomaNum = 0;
    auto add = [&](int owner, int kind, int nari, int pos) {
        if (b.m_nKomaNum >= kMaxPieces) return false;
        CKoma& k = b.m_Koma[b.m_nKomaNum++];
        k.m_nOwner = static_cast<uint8_t>(owner);
        k.m_nKind = static_cast<uint8_t>(kind);
        k.m_bNari = static_cast<uint8_t>(nari);
        k.m_nPos = static_cast<uint8_t>(pos);
        return true;
    };
    int y = 1, x = 9;
    bool promoted = false;
    for (char c : f[0]) {
        if (c == '/') {
            if (x != 0 || promoted) break;
            ++y;
            x = 9;
        } else if (c >= '1' && c <= '9') {
            x -= c - '0';
        } else if (c == '+') {
            promoted = true;
        } else {
            const int kind = KindOfLetter(c);
            if (kind < 0 || x < 1 || y > 9 || (promoted && !CanPromote(kind))) {
                error = std::string("bad SFEN board at '") + c + "'";
                return false;
            }
            if (!add(c >= 'a' ? 1 : 0, kind, promoted ? 1 : 0, SquareIndex(x, y))) {
                error = "more than 40 pieces";
                return false;
            }
            promoted = false;
            --x;
        }
        if (x < 0) break;
    }
    if (y != 9 || x != 0 || promoted) {
        error = "bad SFEN board";
        return false;
    }
    if (f[1] != "b" && f[1] != "w") {
        error = "SFEN side must be b or w";
        return false;
    }
    b.m_nSide = f[1] == "b" ? 0 : 1;
    if (f[2] != "-") {
        int count = 0;
        for (char c : f[2]) {
            if (c >= '0' && c <= '9') {
                count = count * 10 + (c - '0');
                if (count > 18) {
                    error = "bad SFEN hand count";
                    return false;
                }
                continue;
            }
            const int kind = KindOfLetter(c);
            if (kind <= 0) {
                error = std::string("bad SFEN hand at '") + c + "'";
                return false;
            }
            for (int n = 0; n < (count == 0 ? 1 : count); ++n) {
                if (!add(c >= 'a' ? 1 : 0, kind, 0, kInHand)) {
                    error = "more than 40 pieces";
                    return false;
                }
            }
            count = 0;
        }
    }
    b.m_nTesuu = 0;
    if (b.SetupChecked() != 1) {
        error = "position refused";
        return false;
    }
    return true;
}

int UsiSquare(char file, char rank) {
    if (file < '1' || file > '9' || rank < 'a' || rank > 'i') return -1;
    return SquareIndex(file - '0', rank - 'a' + 1);
}

bool ReadUsiMove(const std::string& t, CBoard& b, CSST& m) {
    m = CSST{};
    m.m_nSrcOwner = static_cast<uint8_t>(b.m_nSide);
    if (t.size() == 4 && t[1] == '*') {
        const int kind = KindOfLetter(t[0]);
        const int to = UsiSquare(t[2], t[3]);
        if (kind <= 0 || to < 0) return false;
        m.m_nSrcKind = static_cast<uint8_t>(kind);
        m.m_nAfterPos = static_cast<uint8_t>(to);
    } else if (t.size() == 4 || (t.size() == 5 && t[4] == '+')) {
        const int from = UsiSquare(t[0], t[1]);
        const int to = UsiSquare(t[2], t[3]);
        if (from < 0 || to < 0) return false;
        m.m_nSrcPos = static_cast<uint8_t>(from);
        m.m_nAfterPos = static_cast<uint8_t>(to);
        m.m_bAfterNari = t.size() == 5 ? 1 : 0;
    } else {
        return false;
    }
    return IsLegalMove(b, m);
}

std::string UsiText(const CSST& m) {
    auto sq = [](int s) {
        std::string r;
        r += static_cast<char>('0' + SquareX(s));
        r += static_cast<char>('a' + SquareY(s) - 1);
        return r;
    };
    if (m.IsDrop()) return std::string(1, kSfenLetters[m.m_nSrcKind]) + "*" + sq(m.m_nAfterPos);
    return sq(m.m_nSrcPos) + sq(m.m_nAfterPos) + (m.m_bAfterNari ? "+" : "");
}

int Usage() {
    std::fprintf(stderr, "usage: marovan-cli perft DEPTH [--sfen SFEN] [--moves M ...] [--gen legal|search] [--divide]\n");
    return kExitUsage;
}

int PerftCommand(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    char* end = nullptr;
    const long depth = std::strtol(args[0].c_str(), &end, 10);
    if (*end != '\0' || depth < 0 || depth > 20) return Usage();
    std::string sfen;
    std::vector<std::string> moves;
    PerftGen gen = PerftGen::kLegal;
    bool divide = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sfen" && i + 1 < args.size()) {
            sfen = args[++i];
            // An unquoted SFEN arrives as several words.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) sfen += " " + args[++i];
        } else if (a == "--moves") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) moves.push_back(args[++i]);
        } else if (a == "--gen" && i + 1 < args.size()) {
            const std::string& g = args[++i];
            if (g == "legal") {
                gen = PerftGen::kLegal;
            } else if (g == "search") {
                gen = PerftGen::kSearch;
            } else {
                return Usage();
            }
        } else if (a == "--divide") {
            divide = true;
        } else {
            return Usage();
        }
    }

    auto board = std::make_unique<CBoard>();
    if (sfen.empty() || sfen == "startpos") {
        SetHandicap(*board, 0);
    } else {
        std::string error;
        if (!ReadSfen(sfen, *board, error)) {
            std::fprintf(stderr, "marovan-cli perft: %s: %s\n", error.c_str(), sfen.c_str());
            return kExitRefused;
        }
    }
    for (const std::string& t : moves) {
        CSST m;
        if (!ReadUsiMove(t, *board, m)) {
            std::fprintf(stderr, "marovan-cli perft: illegal move %s\n", t.c_str());
            return kExitRefused;
        }
        board->Move(m);
        board->CommitMoves();
    }

    const auto t0 = std::chrono::steady_clock::now();
    uint64_t nodes = 0;
    if (divide) {
        nodes = PerftDivide(*board, static_cast<int>(depth), gen, [](const CSST& m, uint64_t n) {
            std::printf("%s %llu\n", UsiText(m).c_str(), static_cast<unsigned long long>(n));
        });
    } else {
        nodes = Perft(*board, static_cast<int>(depth), gen);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    const long long ms = static_cast<long long>(us / 1000.0);
    const long long nps = us > 0 ? static_cast<long long>(nodes * 1e6 / us) : 0;
    std::printf("perft %ld nodes %llu time_ms %lld nps %lld\n", depth, static_cast<unsigned long long>(nodes), ms, nps);
    return kExitOk;
}

CliCommand reg("perft", "perft DEPTH [--sfen SFEN] [--moves M ...] [--gen legal|search] [--divide]", &PerftCommand);

}  // namespace

}  // namespace marovan::cli
