/*
 * Draws one score per ply in a tool window. A score of 0 means there is no value for that ply.
 * SetValues and AddValue fill m_values and recompute m_nScale, the number of plies the x axis
 * spans. paintEvent maps plies and scores to pixels through X and Y and draws the grid, the labels
 * and the current-ply marker, then a line and dots for the non-zero values. A click is mapped back
 * through PlyAt, the inverse of X. When settings are given, geometry and visibility are written to
 * them on every move, resize, show and hide.
 */
#include "gui/evalgraph.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/settings.h"

namespace marovan {

namespace {

const QColor kGraphBackground(240, 240, 255);
const QColor kGridColour(140, 140, 255);
const QColor kOddMove(40, 40, 160);
const QColor kEvenMove(160, 40, 40);
const QColor kLineColour(90, 90, 90);
const QColor kCurrentPly(230, 60, 30);

}  // namespace

// Up to 150 values the axis stays at 150 plies; past that it grows in steps of 50 and keeps spare
// room: 151 values give 3 x 50 + 50 = 200, and 200 values give 250.
int CDlgEvalGraph::ScaleFor(int count) { return count > 150 ? count / 50 * 50 + 50 : 150; }

// Scores are clamped to ±5000, and ±5000 lands 12 pixels inside the edges: with h = 124, 5000
// gives 62 - 50 = 12, -5000 gives 112, and 7000 also gives 12.
int CDlgEvalGraph::Y(int v, int h) { return h / 2 - std::clamp(v, -5000, 5000) * (h - 24) / 10000; }

CDlgEvalGraph::CDlgEvalGraph(CSettings* settings, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_pSettings(settings) {
    setWindowTitle(QString::fromUtf8("評価値グラフ"));
    if (m_pSettings) {
        RestoreGeometry();
    } else {
        resize(300, 100);
    }
}

void CDlgEvalGraph::SetValues(const std::vector<int>& values) {
    m_values = values;
    m_nScale = ScaleFor(Count());
    update();
}

void CDlgEvalGraph::AddValue(int move, int value) {
    if (move < 0) return;
    // Resizing to move + 1 pads any skipped plies with 0 (no value) and drops every value after
    // move: adding move 3 to ten values leaves four.
    m_values.resize(move + 1, 0);
    m_values[move] = value;
    // Qt repaints the whole client area either way; a changed scale just moves every dot.
    m_nScale = ScaleFor(Count());
    // A zero value with an unchanged scale adds nothing to draw. Comparing with the scale for one
    // value fewer catches a crossed boundary: the 151st value takes the scale from 150 to 200.
    if (value != 0 || m_nScale != ScaleFor(Count() - 1)) update();
}

void CDlgEvalGraph::SetCurrentPly(int ply) {
    if (ply == m_nCurrentPly) return;
    m_nCurrentPly = ply;
    update();
}

int CDlgEvalGraph::PlyAt(int x, int scale, int w) {
    if (w <= 32) return 0;
    // This rounds to the nearest ply by adding half the divisor. With w = 332 and scale 150, x =
    // 166 gives (150 x 150 + 150) / 300 = 75, which is the ply X draws at 166.
    const int ply = ((x - 16) * scale + (w - 32) / 2) / (w - 32);
    return std::clamp(ply, 0, scale);
}

void CDlgEvalGraph::mousePressEvent(QMouseEvent* event) {
    // Capping at the last value makes a click right of the data pick the last ply. With no values
    // the cap is -1, and the handler is not called.
    const int ply = std::min(PlyAt(static_cast<int>(event->position().x()), m_nScale, width()), Count() - 1);
    if (ply >= 0 && m_OnPly) m_OnPly(ply);
}

void CDlgEvalGraph::SetHandicap(bool handicap) {
    m_bHandicap = handicap;
    update();
}

void CDlgEvalGraph::ShowGraph(bool show) {
    if (m_pSettings) {
        m_pSettings->m_bEvalGraphDisp = show;
        m_pSettings->WriteGraph();
        if (show) RestoreGeometry();
    }
    setVisible(show);
}

void CDlgEvalGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), kGraphBackground);
    p.setPen(QPen(kGridColour, 1, Qt::DotLine));
    for (int v = 1000; v <= 5000; v += 1000) {
        for (const int sv : {v, -v}) p.drawLine(16, Y(sv, h), w - 16, Y(sv, h));
    }
    for (int i = 10; i <= m_nScale; i += 10)
        p.drawLine(X(i, m_nScale, w), Y(5000, h), X(i, m_nScale, w), Y(-5000, h));
    p.setPen(Qt::black);
    p.drawLine(16, 0, 16, h);
    p.drawLine(0, h / 2, w, h / 2);
    if (m_nScale >= 50) {
        for (int i = 50; i <= m_nScale; i += 50) {
            const int x = X(i, m_nScale, w);
            p.drawLine(x, h / 2, x, h / 2 + 8);
            p.drawText(x - 10, h / 2 + 10 + p.fontMetrics().ascent(), QString::number(i));
        }
    }
    const auto label = [&p](int x, int y, const char* text) {
        p.drawText(x, y + p.fontMetrics().ascent(), QString::fromUtf8(text));
    };
    label(20, Y(5000, h), m_bHandicap ? "下手有利" : "先手有利");
    label(20, Y(-5000, h) - 14, m_bHandicap ? "上手有利" : "後手有利");
    label(w - 36, h / 2 - 16, "手数");
    // The score axis: the value of every other grid line, where the height leaves room.
    const int step = h >= 200 ? 1000 : h >= 120 ? 2000 : 0;
    if (step > 0) {
        p.setPen(kGridColour.darker(150));
        for (int v = -4000; v <= 4000; v += step) {
            if (v == 0) continue;
            p.drawText(QRect(w - 60, Y(v, h) - 8, 44, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(v));
        }
    }
    if (m_nCurrentPly >= 0 && m_nCurrentPly <= m_nScale) {
        p.setPen(QPen(kCurrentPly, 2));
        const int x = X(m_nCurrentPly, m_nScale, w);
        p.drawLine(x, 0, x, h);
    }
    // The line joins the plies that have a value.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kLineColour, 1.5));
    int previous = -1;
    for (int i = 0; i < Count(); ++i) {
        // Because zeros are skipped, the line runs straight from one valued ply to the next across
        // any gap.
        if (m_values[i] == 0) continue;
        if (previous >= 0) {
            p.drawLine(X(previous, m_nScale, w), Y(m_values[previous], h), X(i, m_nScale, w),
                       Y(m_values[i], h));
        }
        previous = i;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < Count(); ++i) {
        if (m_values[i] == 0) continue;
        p.setBrush(i % 2 ? kOddMove : kEvenMove);
        p.drawEllipse(X(i, m_nScale, w) - 3, Y(m_values[i], h) - 3, 6, 6);
    }
}

// The position is the frame's; the size is the client's, so that restoring never grows the window by
// its frame.
void CDlgEvalGraph::StoreGeometry() {
    if (!m_pSettings || !isVisible()) return;
    m_pSettings->m_nEvalGraphPosX = frameGeometry().x();
    m_pSettings->m_nEvalGraphPosY = frameGeometry().y();
    m_pSettings->m_nEvalGraphPosW = width();
    m_pSettings->m_nEvalGraphPosH = height();
    m_pSettings->WriteGraph();
}

void CDlgEvalGraph::RestoreGeometry() {
    // This needs m_pSettings, which both callers check. The minimums keep a zero stored size from
    // giving an unusable window.
    move(m_pSettings->m_nEvalGraphPosX, m_pSettings->m_nEvalGraphPosY);
    resize(std::max(m_pSettings->m_nEvalGraphPosW, 100), std::max(m_pSettings->m_nEvalGraphPosH, 60));
}

void CDlgEvalGraph::moveEvent(QMoveEvent*) { StoreGeometry(); }
void CDlgEvalGraph::resizeEvent(QResizeEvent*) { StoreGeometry(); }

void CDlgEvalGraph::closeEvent(QCloseEvent* event) {
    // The close is refused so the widget stays alive; it is only hidden, with the display setting
    // saved as off.
    event->ignore();
    ShowGraph(false);
}

}  // namespace marovan
