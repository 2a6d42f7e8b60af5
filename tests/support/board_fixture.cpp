/*
 * Turns space-separated five-character piece tokens into the board's piece list, sets the side to
 * move and a move count of zero, and returns the result of the plain or checked set-up.
 */
#include "support/board_fixture.h"

#include <sstream>
#include <stdexcept>

namespace marovan::test {

int SetupFromTokens(CBoard& b, const std::string& tokens, int side, bool checked) {
    // A name's index is its class: the low three bits give the kind and 8 or more means promoted,
    // so "TO" at index 15 is kind 7, promoted.
    static const char* const kNames[16] = {"OU", "HI", "KA", "KI", "GI", "KE", "KY", "FU",
                                           "",   "RY", "UM", "",   "NG", "NK", "NY", "TO"};
    std::istringstream in(tokens);
    std::string t;
    b.m_nKomaNum = 0;
    while (in >> t) {
        if (t.size() != 5) throw std::invalid_argument("bad token " + t);
        int cls = -1;
        for (int i = 0; i < 16; ++i) {
            if (kNames[i][0] && t.compare(1, 2, kNames[i]) == 0) cls = i;
        }
        if (cls < 0) throw std::invalid_argument("bad piece " + t);
        const int x = t[3] - '0', y = t[4] - '0';
        CKoma k;
        k.m_nOwner = t[0] == '-' ? 1 : 0;
        k.m_nKind = static_cast<uint8_t>(cls & 7);
        k.m_bNari = cls >= 8 ? 1 : 0;
        // File 0 means in hand, and the rank digit is then ignored.
        k.m_nPos = x == 0 ? kInHand : static_cast<uint8_t>(SquareIndex(x, y));
        b.m_Koma[b.m_nKomaNum++] = k;
    }
    b.m_nSide = side;
    b.m_nTesuu = 0;
    return checked ? b.SetupChecked() : b.Setup();
}

}  // namespace marovan::test
