#include "board/positiontext.h"

#include "platform/strformat.h"

namespace marovan {

const char* const kKomaLetter[16] = {"玉", "飛", "角", "金", "銀", "桂", "香", "歩",
                                     "王", "龍", "馬", "金", "全", "圭", "杏", "と"};
const char* const kRankKanji[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};

namespace {

constexpr const char* kColumnHeader = "  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n";
constexpr const char* kFrame = "+---------------------------+\r\n";

// Letter of a piece with the king always 玉.
const char* DiagramLetter(int nari, int kind) { return kind == kKing ? "玉" : kKomaLetter[MoveClass(nari, kind)]; }

std::string KanjiCount(int n) {
    static const char* const kDigit[10] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 10) return kDigit[n];
    return std::string("十") + kDigit[n - 10];
}

std::string HandLine(const CBoard& b, int side, bool even) {
    std::string line = side == 1 ? (even ? "後手の持駒：" : "上手の持駒：") : (even ? "先手の持駒：" : "下手の持駒：");
    for (int kind = 0; kind < kKindNum; ++kind) {
        const int n = b.m_nMochigomaNum[side][kind];
        if (n == 0) continue;
        line += DiagramLetter(0, kind);
        if (n >= 2) line += KanjiCount(n);
        line += "　";
    }
    return line + "\r\n";
}

template <typename Cell>
std::string SquareFrame(Cell cell) {
    std::string text = kColumnHeader;
    text += kFrame;
    for (int y = 1; y <= 9; ++y) {
        text += "|";
        for (int x = 9; x >= 1; --x) text += cell(SquareIndex(x, y));
        text += "|";
        text += kRankKanji[y - 1];
        text += "\r\n";
    }
    text += kFrame;
    return text;
}

}  // namespace

std::string GetKomaText(const CKoma& koma) {
    const int index = MoveClass(koma.m_bNari, koma.m_nKind);
    std::string text = koma.m_nOwner == 1 ? "v" : " ";
    text += index > 15 ? "＊" : DiagramLetter(koma.m_bNari, koma.m_nKind);
    if (!koma.OnBoard()) return text + "(持)";
    return text + Format("(%d,%d)", SquareX(koma.m_nPos), SquareY(koma.m_nPos));
}

std::string GetCodeText(uint8_t code) {
    std::string text = CodeOwner(code) ? "v" : " ";
    return text + kKomaLetter[code & 15];
}

std::string GetBoardDiagram(const CBoard& b, bool withTesuu) {
    const bool even = b.m_nKomaNum == kMaxPieces;
    std::string text = HandLine(b, 1, even);
    text += SquareFrame([&](int sq) -> std::string {
        const uint8_t code = b.m_BoardInfo[sq];
        if (b.m_Board[sq] == kEmpty) return " ・";
        return std::string(CodeOwner(code) ? "v" : " ") + DiagramLetter(CodeNari(code), CodeKind(code));
    });
    text += HandLine(b, 0, even);
    if (withTesuu && b.m_nTesuu != 0) text += Format("手数＝%d まで\r\n", b.m_nTesuu);
    if (even) {
        if (b.m_nSide == 1) text += "\r\n後手番\r\n";
    } else {
        text += b.m_nSide == 1 ? "\r\n上手番\r\n" : "\r\n下手番\r\n";
    }
    return text;
}

std::string DumpKomaKiki(const CBoard& b, int id) {
    return SquareFrame([&](int sq) -> std::string {
        const int v = b.m_pKomaKiki[id][sq];
        return v == 0 ? " ・" : Format(" %2x", v);
    });
}

std::string DumpKiki(const CBoard& b, int side, bool tobi) {
    return SquareFrame([&](int sq) -> std::string {
        const int v = tobi ? b.m_pTobiKiki[side][sq] : b.m_pKiki[side][sq];
        return v == 0 ? " ・" : Format(" %2d", v);
    });
}

std::string DumpKikiList(const CBoard& b, int side) {
    std::string text;
    for (int y = 1; y <= 9; ++y) {
        for (int x = 9; x >= 1; --x) {
            const int sq = SquareIndex(x, y);
            const int n = b.m_pKiki[side][sq];
            if (n == 0) continue;
            text += Format("%d,%d: ", x, y);
            for (int i = 0; i < n && i < CBoard::kKikiListSize; ++i) {
                const CKoma& k = b.m_Koma[b.m_pKikiKomaList[side][sq][i]];
                text += DiagramLetter(k.m_bNari, k.m_nKind);
            }
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace marovan
