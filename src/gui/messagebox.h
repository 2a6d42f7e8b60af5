#pragma once
// Message boxes that nobody may be there to answer.
#include <string>

class QWidget;

namespace marovan {

// True on a platform without a display (offscreen): a box would wait for ever.
bool IsHeadless();
// A box the user must acknowledge; headless, the text goes to standard error and the call returns.
void ShowMessageBox(QWidget* parent, const std::string& title, const std::string& text, bool warning = false);

}  // namespace marovan
