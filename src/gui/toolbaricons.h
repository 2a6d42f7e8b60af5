#pragma once
// The toolbar strip: eight 16 x 15 buttons side by side, for 再開, 停止, 初めに戻る, 十手戻る, 一手戻る,
// 一手進む, 十手進む, 最後に進む.
#include <QImage>

namespace marovan {

inline constexpr int kToolButtonWidth = 16;
inline constexpr int kToolButtonHeight = 15;
inline constexpr int kToolButtons = 8;

QImage DrawToolbarStrip();

}  // namespace marovan
