#pragma once
// What the board window passes on to the game logic, as it happens. Points are window coordinates in
// logical pixels; the logic decides what a press, a move or a release means.
#include <string>

namespace marovan {

class IBoardViewInput {
public:
    virtual ~IBoardViewInput() = default;
    virtual void LeftButtonDown(int x, int y) = 0;
    virtual void MouseMove(int x, int y) = 0;
    virtual void LeftButtonUp(int x, int y) = 0;
    virtual void RightButtonUp() = 0;
    virtual void Wheel(bool towardsUser) = 0;
    virtual void MoveListSelected(int row) = 0;               // the user selected a row of the move list
    virtual void CommentEdited(const std::string& text) = 0;  // the user changed the comment box
};

}  // namespace marovan
