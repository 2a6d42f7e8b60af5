#pragma once
// Finds the board window's board in a picture of a screen or a window.
#include <QImage>
#include <QPoint>
#include <optional>

namespace marovan::test {

// The board's top-left corner in the picture.
std::optional<QPoint> FindBoard(const QImage& picture);

}  // namespace marovan::test
