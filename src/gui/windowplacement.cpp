/*
 * Shrinks the client size to fit the screen, leaving room for the title bar, and clamps the
 * frame's corner so the whole frame stays on the screen.
 */
#include "gui/windowplacement.h"

#include <algorithm>

namespace marovan {

QRect OnScreen(QSize client, QPoint wanted, const QRect& screen) {
    const int width = std::min(client.width(), screen.width());
    const int height = std::min(client.height(), screen.height() - kTitleBarAllowance);
    // The std::max keeps the clamp range valid when the window fills the screen; with left 0,
    // right 1919 and width 800, x may run from 0 to 1120.
    const int x = std::clamp(wanted.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - width));
    const int y = std::clamp(wanted.y(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - height - kTitleBarAllowance));
    return {x, y, width, height};
}

}  // namespace marovan
