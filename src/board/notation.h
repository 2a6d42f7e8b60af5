#pragma once
// Texts of a single move: the internal text of logs and lists, the same with a side mark, the KIF
// screen text, the KI2 text with its relative words, the CSA text; and the readers of the internal
// and the CSA text.
#include <cstdint>
#include <string>
#include <string_view>

#include "board/board.h"
#include "board/sst.h"

namespace marovan {

// Full-width digits and kanji numerals (index 0 of the numerals is empty) of the Japanese move texts.
inline constexpr const char* kFullWidthDigit[10] = {"０", "１", "２", "３", "４",
                                                    "５", "６", "７", "８", "９"};
inline constexpr const char* kKanjiNumeral[10] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
// Piece letters of the internal texts and the diagrams by promoted * 8 + kind (王 only where a
// text tells the kings apart).
inline constexpr const char* kPieceLetter[16] = {"玉", "飛", "角", "金", "銀", "桂", "香", "歩",
                                                 "王", "龍", "馬", "金", "全", "圭", "杏", "と"};
// CSA piece names by promoted * 8 + kind; "--" names no piece.
inline constexpr const char* kCsaPieceName[16] = {"OU", "HI", "KA", "KI", "GI", "KE", "KY", "FU",
                                                  "--", "RY", "UM", "--", "NG", "NK", "NY", "TO"};
// Piece names of the KIF and KI2 move texts by promoted * 8 + kind.
inline constexpr const char* kKifPieceName[16] = {"玉", "飛", "角", "金", "銀",   "桂",   "香",   "歩",
                                                  "玉", "龍", "馬", "金", "成銀", "成桂", "成香", "と"};

// The internal text used in logs and lists ("歩76-77  "), with optional score, deduct points and phase.
std::string GetString(const CSST& move, bool withScore = false, bool withDeduct = false,
                      bool withPhase = false);
// "▲歩76-77 ", "△パス ", "△無効 ": the internal text with the mover's mark, no filler.
std::string GetMarkedString(const CSST& move);
// The KIF move-list text, 12 CP932 bytes: "７６歩(77)  ", "５５銀打    ".
std::string GetKIFString(const CSST& move);
// The KI2 text ("▲７六歩 ", "△同　銀左 ") from the board before the move and the move before it
// (for 同). With pad the text is filled with blanks to 12 CP932 bytes, else one blank ends it.
std::string GetKI2String(const CSST& move, const CBoard& board, const CSST& previous, bool pad);
// The KI2 texts of a line of moves played from `board`, separated by two blanks. `previous` is the
// move that led to `board` (for 同 on the first move).
std::string GetLineString(const CSSTBase& moves, const CBoard& board, const CSST& previous = CSST::Invalid());
// "+7776FU", "-0055GI", "%TORYO".
std::string GetCSA(const CSST& move);

// Why a CSA move text was refused.
enum class CsaReadResult : uint8_t {
    kOk,
    kBadSign,       // first byte is not "+", "-" or "%"
    kTooShort,      // fewer than seven bytes
    kBadPieceName,  // not one of the CSA piece names, or "--"
    kBadSquare,     // a square digit outside 1..9
    kWrongSide,     // the sign is not the side to move
    kNoPiece,       // the source square holds no piece of the mover
    kNotInHand,     // a drop of a promoted piece or of a kind the mover does not hold
    kNameMismatch,  // the name is neither the piece nor the piece promoted on this move
    kIllegal,       // no legal move of the position (check left, compulsory promotion, ...)
    kPawnDropMate,  // a pawn drop that mates
    kBadTrailer,    // something other than ",T<seconds>" or a comment after the move
    kBadKeyword,    // "%" with an unknown word
};
// A short text of the refusal, for messages.
const char* CsaReadResultText(CsaReadResult result);

// What may follow a CSA statement: nothing, ",T<seconds>" (at most 100000000), or "," and anything
// else. *seconds is set only when a time is there.
CsaReadResult ReadCSATrailer(std::string_view rest, int* seconds);

// Reads one CSA move ("+7776FU", "+7776FU,T12", "%TORYO") of the side to move on this board. On kOk
// `move` is the move (or the record) and *seconds the time after ",T" (0 when none); otherwise `move`
// is the invalid record. The board is left as it was.
CsaReadResult ReadCSAMove(std::string_view text, CBoard& board, CSST& move, int* seconds = nullptr);

// Reads the internal text ("歩76-77", "銀55-打", "飛22-28成", "パス") of the side to move. The move is
// not tested against the rules beyond what keeps the board sound (the mover's own piece, a free
// destination, a possible promotion, no king captured); check legality where the text comes from
// outside. Failure writes "指し手が不正:" and the text as an error line and returns false.
bool ReadMoveString(std::string_view text, const CBoard& board, CSST& move);

}  // namespace marovan
