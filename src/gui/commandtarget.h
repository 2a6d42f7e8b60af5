#pragma once
// What the main window asks of the game logic: each command's action and its enabling rule.
#include <string>
#include <vector>

namespace marovan {

class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    virtual void OnCommand(int id) = 0;
    virtual bool IsCommandEnabled(int id) = 0;
    virtual bool IsCommandChecked(int id) = 0;  // 32790 while the board is flipped
    virtual void OnDropFiles(const std::vector<std::string>& paths) = 0;
    // The window is about to close: false keeps it open (the user kept unsaved work).
    virtual bool MayClose() { return true; }
};

}  // namespace marovan
