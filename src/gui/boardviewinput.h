#pragma once
// What the board window passes on to the game logic. Points are window coordinates in logical pixels
// (the board layout's hit tests turn them into squares and hand rows).
namespace marovan {

class IBoardViewInput {
public:
    virtual ~IBoardViewInput() = default;
    virtual void LeftButtonClick(int x, int y) = 0;
    virtual void RightButtonUp() = 0;            // cancels a pick
    virtual void Wheel(int step) = 0;            // +1 one ply forward (towards the user), -1 one ply back
    virtual void MoveListSelected(int row) = 0;  // the user selected a row of the move list
    // Every 500 ms; keepAlive about every ten minutes (the tick counter passed 1200).
    virtual void TimerTick(bool keepAlive) = 0;
};

}  // namespace marovan
