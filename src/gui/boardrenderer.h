#pragma once
// Draws the board window from a CBoardViewState: the board and hand compositions, shadows, the
// last-move marker, coordinates, player labels, the pick feedback and the information panel.
#include <QColor>
#include <QImage>
#include <QPainter>

#include "app/boardlayout.h"
#include "app/boardviewstate.h"
#include "gui/boardimages.h"

namespace marovan {

namespace viewcolour {
inline constexpr QRgb kBackground = qRgb(255, 240, 200);
inline constexpr QRgb kShadow = qRgb(140, 120, 80);
inline constexpr QRgb kMarker = qRgb(255, 80, 60);
inline constexpr QRgb kBoard = qRgb(235, 196, 138);  // also what stands in for a missing board picture
}  // namespace viewcolour

inline constexpr int kBoardCompositionWidth = 541;
inline constexpr int kBoardCompositionHeight = 577;

class CBoardRenderer {
public:
    explicit CBoardRenderer(CBoardImages images) : m_Images(std::move(images)) {}

    // The board picture, grid, star points and pieces (541 x 577).
    QImage ComposeBoard(const CBoardViewState& state) const;
    // A hand area (76 x 449): the bottom-right one shows the bottom player's hand upright, kind 1 at the
    // top; the top-left one the other hand upside down, kind 1 at the bottom. A picked hand piece is
    // left out.
    QImage ComposeHand(const CBoardViewState& state, bool bottomArea) const;
    // The whole client area but the child windows: the full repaint, everything drawn `scale` times
    // its layout size (the image's own device pixel ratio comes on top).
    void PaintWindow(QImage& window, const CBoardViewState& state, const CBoardLayout& layout,
                     double scale = 1.0) const;
    // The panel alone (the 500 ms refresh).
    void PaintPanel(QPainter& p, const CBoardViewState& state, const CBoardLayout& layout,
                    int clientWidth) const;
    // A piece as drawn on the board, keyed: null when there is no sheet.
    QImage Sprite(uint8_t code, bool upsideDown) const;

private:
    void DrawSprite(QPainter& p, uint8_t code, bool upsideDown, int x, int y) const;
    void PaintBackdrop(QPainter& p, int width, int height) const;
    void PaintPick(QPainter& p, const CBoardViewState& state) const;
    void PaintLabels(QPainter& p, const CBoardViewState& state, const CBoardLayout& layout) const;

    CBoardImages m_Images;
};

}  // namespace marovan
