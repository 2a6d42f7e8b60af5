#pragma once
// Position texts: board diagrams, piece texts and attack dumps.
#include <string>

#include "board/board.h"

namespace marovan {

// Piece letters by promoted * 8 + kind.
extern const char* const kKomaLetter[16];
// Kanji rank labels 一..九 by rank row.
extern const char* const kRankKanji[9];

// " 歩(7,7)", "v歩(持)".
std::string GetKomaText(const CKoma& koma);
// The text of one BoardInfo byte (王 for side 1's king).
std::string GetCodeText(uint8_t code);
// The KIF-family board diagram, with "手数＝" when asked and moves were made.
std::string GetBoardDiagram(const CBoard& board, bool withTesuu);

// Diagnostic dumps of the attack maps.
std::string DumpKomaKiki(const CBoard& board, int id);
std::string DumpKiki(const CBoard& board, int side, bool tobi);
std::string DumpKikiList(const CBoard& board, int side);

}  // namespace marovan
