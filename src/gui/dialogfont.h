#pragma once
// The dialogs' font: a proportional Japanese gothic at 9 points, where Windows used "ＭＳ Ｐゴシック".
#include <QFont>

namespace marovan {

QFont DialogFont();

}  // namespace marovan
