#pragma once
// Reading a KIF or KI2 record into an opening-book tree: every move, variations ("変化：N手")
// included, registered at the position where it was played. The book registration uses these.
#include <string_view>

#include "search/book.h"

namespace marovan {

struct CBookTreeRead {
    int m_nWinner = 0;    // 0 unknown or drawn, 1 先手, 2 後手
    int m_nStartIdx = 0;  // 0..11, or negative for another start position
};

// The tree is emptied first. When the record starts from another position than the tree's, its
// moves are not registered and the read succeeds with that start index (the caller decides).
// False, with the reason in the output channel, when a line cannot be read.
bool ReadKifIntoBook(std::string_view text, CBook& tree, CBookTreeRead& out);
bool ReadKi2IntoBook(std::string_view text, CBook& tree, CBookTreeRead& out);

}  // namespace marovan
