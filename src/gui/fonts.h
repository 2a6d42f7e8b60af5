#pragma once
// The window's text fonts. Rows of the move list and the panel are aligned by CP932 widths, so a
// full-width character must be exactly two half-width ones: Noto Sans Mono CJK JP keeps that only at
// even pixel sizes.
#include <QFont>

namespace marovan {

inline constexpr const char* kMonoFamily = "Noto Sans Mono CJK JP";

// Points at 96 dpi to the nearest even pixel size (9 points: 12 px; 10 points: 14 px).
int EvenPixelSize(double points);
QFont MonoFont(int pixelSize, int weight = QFont::Normal);

}  // namespace marovan
