#pragma once
// Windows placed wholly on the screen: their title bar included, which the window system adds above
// the client area that Qt sizes.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace marovan {

// Room for a title bar while the window system has not told its real height.
inline constexpr int kTitleBarAllowance = 32;

// Where a window whose client area wants `client` goes when its frame should stand at `wanted`:
// the returned rectangle is the client size (cut to fit the screen with its title bar) and the frame's
// top-left corner, moved onto `screen`.
QRect OnScreen(QSize client, QPoint wanted, const QRect& screen);

}  // namespace marovan
