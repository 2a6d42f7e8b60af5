#pragma once
// The wooden board picture behind the grid and the hands.
#include <QImage>

namespace marovan {

inline constexpr int kBoardPictureWidth = 541;
inline constexpr int kBoardPictureHeight = 577;

// Light kaya-coloured wood with grain running down the files; the same pixels on every run.
QImage DrawBoardPicture();

}  // namespace marovan
