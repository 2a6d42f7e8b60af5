#pragma once
// Position texts: board diagrams (written and read), CSA position lines (written and read), the SFEN
// line of the copy command, piece texts, attack dumps, board similarity and the handicap number.
// Writers return a fresh string and may be called from any thread. Readers set up a scratch board
// with the checks for outside input (composed positions pass with a warning, as problem collections
// hold them) and copy it into the target only on success; on failure they
// write one error line and leave the target as it was.
#include <string>
#include <string_view>

#include "board/board.h"

namespace marovan {

// Piece letters by promoted * 8 + kind.
extern const char* const kKomaLetter[16];
// Kanji rank labels 一..九 by rank row.
extern const char* const kRankKanji[9];
// CSA piece names by promoted * 8 + kind.
extern const char* const kCSAKomaName[16];

// " 歩(7,7)", "v歩(持)".
std::string GetKomaText(const CKoma& koma);
// The text of one BoardInfo byte (王 for side 1's king).
std::string GetCodeText(uint8_t code);
// The KIF-family board diagram, with "手数＝" when asked and moves were made.
std::string GetBoardDiagram(const CBoard& board, bool withTesuu);
// Reads a board diagram (the writer's form; hand lines, nine "|" rows, side and move-number lines).
// Returns 1 with the position set up, or 0 after one error line.
int BoardInit(CBoard& board, std::string_view text);

// The CSA board rows "P1".."P9", each ended with `lineEnd`.
void AppendCSARows(std::string& text, const CBoard& board, const char* lineEnd);
// CSA position lines "P1".."P9", "P+", "P-", the side, and "N%d" when asked and moves were made.
std::string GetCSABoard(const CBoard& board, bool withTesuu);
// Reads CSA position lines (hands may use "AL"). Returns 1, or 0 after one error line.
int ReadCSABoard(CBoard& board, std::string_view text);

// The SFEN line of the copy command: every hand count written, even 1; the number of moves made
// since set-up appended unless it is 0. The standard form is GetStandardSFEN (board/sfen.h).
std::string GetSFEN(const CBoard& board);

// How closely b matches a, 0..100: 0 when the hands differ or one of `side`'s pieces of a is missing
// from b; otherwise 100 less a charge by kind for every other piece of a that b lacks.
int BoardSimilarity(const CBoard& a, const CBoard& b, int side);

// 0 for the even-game start with side 0 to move, 1..11 for a handicap's start position, -1 otherwise.
int GetHandicapNumber(const CBoard& board);

// Diagnostic dumps of the attack maps.
std::string DumpKomaKiki(const CBoard& board, int id);
std::string DumpKiki(const CBoard& board, int side, bool tobi);
std::string DumpKikiList(const CBoard& board, int side);
// Every map of the board in one text: both sides' counts, sliding counts and attacker lists.
std::string DumpAllKiki(const CBoard& board);

}  // namespace marovan
