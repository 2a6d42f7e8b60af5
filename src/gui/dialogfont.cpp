/*
 * Builds the dialogs' shared font by family name at 9 points.
 */
#include "gui/dialogfont.h"

namespace marovan {

QFont DialogFont() {
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSize(9);
    return font;
}

}  // namespace marovan
