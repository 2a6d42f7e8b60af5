#pragma once
// Draws a piece sprite sheet: one kanji a piece in a pentagon, promoted pieces red, on magenta.
#include <QImage>
#include <QString>

namespace marovan {

// `family` is the font of the kanji ("Noto Serif CJK JP" for the Mincho sheet, "Noto Sans CJK JP" for
// the Gothic one).
QImage DrawPieceSheet(const QString& family);

}  // namespace marovan
