/*
 * Board widget. It keeps a copy of the view state and an off-screen image of the client area:
 * Redraw repaints the image through the renderer, and paintEvent copies the dirty parts to the
 * screen. Mouse positions are turned into layout coordinates and handed to m_pInput when it is
 * set. Drag feedback is painted straight into the image, and the pixels under the sprite are saved
 * so that EndDrag can put them back. A move list and a comment box are child widgets, placed on
 * each resize, and flags keep the program's own changes to them from being reported as user input.
 */
#include "gui/boardview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "gui/fonts.h"
#include "platform/output.h"

namespace marovan {

namespace {

// The area saved under a dragged sprite, in layout units.
constexpr int kDragWidth = 64;
constexpr int kDragHeight = 68;

}  // namespace

CBoardView::CBoardView(CBoardImages images, QWidget* parent)
    : QWidget(parent),
      m_Layout(logicalDpiY()),
      m_Renderer(std::move(images)),
      m_pMoveList(new QListWidget(this)),
      m_pComment(new QPlainTextEdit(this)) {
    setMouseTracking(true);  // a picked piece follows the cursor without a button held
    const QFont listFont = MonoFont(EvenPixelSize(9));
    m_pMoveList->setFont(listFont);
    m_pMoveList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pComment->setFont(listFont);
    m_pComment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_pMoveList, &QListWidget::currentRowChanged, this, [this](int row) {
        // m_bSelectingRow masks row changes made by the program, so only user selections reach the
        // input handler. The -1 that an emptied list reports is ignored.
        if (!m_bSelectingRow && row >= 0 && m_pInput) m_pInput->MoveListSelected(row);
    });
    // Only the user's edits go on; the box also reports the texts the program puts in.
    connect(m_pComment, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = CommentText();
        // SetCommentText records its text here before setting it, so program-set text matches and
        // is not reported.
        if (text == m_LastComment) return;
        m_LastComment = text;
        if (m_pInput) m_pInput->CommentEdited(text);
    });
    SetMoveRows({});
}

void CBoardView::SetState(const CBoardViewState& state) {
    m_State = state;
    Redraw();
}

void CBoardView::SetPanel(const std::string (&lines)[6]) {
    for (int i = 0; i < 6; ++i) m_State.m_strPanel[i] = lines[i];
    // Before the first Redraw there is no image yet, but the stored lines will appear in it.
    if (m_Window.isNull()) return;
    QPainter p(&m_Window);
    // Only the panel is repainted and only its rectangle updated, so the rest of the image,
    // including a dragged sprite, is left as it is.
    p.scale(m_dScale, m_dScale);
    m_Renderer.PaintPanel(p, m_State, m_Layout, LayoutWidth());
    const CLayoutRect panel = m_Layout.Panel(LayoutWidth());
    update(ToWindow(QRect(panel.left, panel.top, panel.width, panel.height)));
}

QPoint CBoardView::ToLayout(QPointF at) const {
    // The centre of the pixel decides.
    return QPoint(static_cast<int>(std::floor((at.x() + 0.5) / m_dScale)),
                  static_cast<int>(std::floor((at.y() + 0.5) / m_dScale)));
}

QRect CBoardView::ToWindow(const QRect& r) const {
    // toAlignedRect rounds outward, so an update covers every partly touched pixel.
    return QRectF(r.x() * m_dScale, r.y() * m_dScale, r.width() * m_dScale, r.height() * m_dScale)
        .toAlignedRect();
}

int CBoardView::LayoutWidth() const { return static_cast<int>(std::lround(width() / m_dScale)); }
int CBoardView::LayoutHeight() const { return static_cast<int>(std::lround(height() / m_dScale)); }

void CBoardView::SetMoveRows(const std::vector<std::string>& rows) {
    m_bSelectingRow = true;
    m_pMoveList->clear();
    for (const std::string& row : rows) m_pMoveList->addItem(QString::fromStdString(row));
    m_bSelectingRow = false;
}

void CBoardView::AppendMoveRow(const std::string& row) {
    m_bSelectingRow = true;
    m_pMoveList->addItem(QString::fromStdString(row));
    m_bSelectingRow = false;
}

void CBoardView::ReplaceMoveRow(int row, const std::string& text) {
    // A row outside the list has no item, and nothing changes.
    if (QListWidgetItem* item = m_pMoveList->item(row)) item->setText(QString::fromStdString(text));
}

void CBoardView::SelectMoveRow(int row) {
    m_bSelectingRow = true;
    m_pMoveList->setCurrentRow(row);
    if (QListWidgetItem* item = m_pMoveList->item(row)) m_pMoveList->scrollToItem(item);
    m_bSelectingRow = false;
}

std::string CBoardView::CommentText() const { return m_pComment->toPlainText().toStdString(); }

void CBoardView::SetCommentText(const std::string& text) {
    // Setting the text even when it is unchanged would move the cursor.
    if (text == CommentText()) return;  // keeps the cursor where the user is typing
    m_LastComment = text;
    m_pComment->setPlainText(QString::fromStdString(text));
}

void CBoardView::Redraw() {
    Output("OnDraw()\r\n", colour::kTeal, 9);
    // A piece being dragged stays under the cursor through the redraw (the 500 ms tick redraws).
    const bool dragging = m_bDragging && m_State.HasPick();
    m_bDragging = false;
    // Drawn at the screen's own resolution, so that a high-DPI screen shows it sharp.
    const qreal ratio = devicePixelRatioF();
    // Rounding up makes the image cover a partial device pixel at the edge.
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                       static_cast<int>(std::ceil(height() * ratio)));
    // The image is reallocated only when its size or ratio changes.
    if (m_Window.size() != pixels || m_Window.devicePixelRatio() != ratio) {
        m_Window = QImage(pixels, QImage::Format_RGB32);
        m_Window.setDevicePixelRatio(ratio);
    }
    m_Renderer.PaintWindow(m_Window, m_State, m_Layout, m_dScale);
    if (dragging) DragTo(m_DragCorner);
    Output("Flip()\r\n", colour::kTeal, 9);
    update();
}

void CBoardView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const qreal ratio = m_Window.devicePixelRatio();
    for (const QRect& r : event->region()) {
        // The source rectangle is in the image's device pixels, so the window rectangle is
        // multiplied by the ratio.
        p.drawImage(QRectF(r), m_Window,
                    QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    }
}

void CBoardView::resizeEvent(QResizeEvent*) {
    // The scale is recomputed first because every layout size and child geometry below depends on
    // it. Negative sizes from a small window are clamped to 0.
    m_dScale = ViewScale(width(), height());
    const CLayoutRect list = m_Layout.MoveList(LayoutWidth());
    const CLayoutRect comment = m_Layout.Comment(LayoutWidth(), LayoutHeight());
    m_pMoveList->setGeometry(
        ToWindow(QRect(list.left, list.top, std::max(list.width, 0), std::max(list.height, 0))));
    m_pComment->setGeometry(
        ToWindow(QRect(comment.left, comment.top, std::max(comment.width, 0), std::max(comment.height, 0))));
    Redraw();
}

void CBoardView::SetImages(CBoardImages images) {
    m_Renderer = CBoardRenderer(std::move(images));
    Redraw();
}

void CBoardView::showEvent(QShowEvent*) {
    // The resolution line is written on the first show only.
    if (m_bShown) return;
    m_bShown = true;
    Output("dpi_x:" + std::to_string(logicalDpiX()) + " dpi_y:" + std::to_string(logicalDpiY()) + "\r\n");
}

void CBoardView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = ToLayout(event->position());
    if (event->button() == Qt::LeftButton && m_pInput) m_pInput->LeftButtonDown(at.x(), at.y());
}

void CBoardView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = ToLayout(event->position());
    if (m_pInput) m_pInput->MouseMove(at.x(), at.y());  // may pick a piece up
    // The sprite keeps the offset from the cursor at which the piece was grabbed.
    if (m_State.HasPick()) DragTo(at - QPoint(m_State.m_nGrabX, m_State.m_nGrabY));
}

void CBoardView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = ToLayout(event->position());
    if (event->button() == Qt::LeftButton) {
        // The saved pixels are restored before the handler acts on the release.
        EndDrag();
        if (m_pInput) m_pInput->LeftButtonUp(at.x(), at.y());
    } else if (event->button() == Qt::RightButton) {
        EndDrag();
        if (m_pInput) m_pInput->RightButtonUp();
    }
}

void CBoardView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A negative delta passes true. A zero vertical delta is ignored.
    if (delta != 0 && m_pInput) m_pInput->Wheel(delta < 0);
}

void CBoardView::DragTo(QPoint corner) {
    const QImage sprite = m_Renderer.Sprite(m_State.PickedPiece(),
                                            CodeOwner(m_State.PickedPiece()) != (m_State.m_bFlipped ? 1 : 0));
    if (sprite.isNull() || m_Window.isNull()) return;
    // The old position is restored first, so the newly saved pixels never include the old sprite.
    EndDrag();
    m_DragCorner = corner;
    const QRect area = ToWindow(QRect(corner, QSize(kDragWidth, kDragHeight)));
    const qreal ratio = m_Window.devicePixelRatio();
    m_DragSaved =
        m_Window.copy(QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio)
                          .toAlignedRect());
    m_bDragging = true;
    QPainter p(&m_Window);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(m_dScale, m_dScale);
    p.drawImage(corner, sprite);
    update(area);
}

void CBoardView::EndDrag() {
    if (!m_bDragging) return;
    m_bDragging = false;
    const QRect area = ToWindow(QRect(m_DragCorner, QSize(kDragWidth, kDragHeight)));
    QPainter p(&m_Window);
    p.drawImage(area.topLeft(), m_DragSaved);
    update(area);
}

}  // namespace marovan
