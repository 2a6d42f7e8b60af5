#pragma once
// The board window's client area: draws a CBoardViewState through CBoardRenderer into a window-sized
// image, drags the picked piece over it, holds the move list and the comment box, and hands mouse,
// wheel, list and comment events to an IBoardViewInput.
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>
#include <string>
#include <vector>

#include "app/boardlayout.h"
#include "app/boardviewstate.h"
#include "gui/boardrenderer.h"
#include "gui/boardviewinput.h"

namespace marovan {

class CBoardView : public QWidget {
    Q_OBJECT
public:
    CBoardView(CBoardImages images, QWidget* parent = nullptr);

    void SetInput(IBoardViewInput* input) { m_pInput = input; }
    const CBoardLayout& Layout() const { return m_Layout; }
    const CBoardViewState& State() const { return m_State; }
    // A new state: everything is drawn again (the compositions are cheap at this size).
    void SetState(const CBoardViewState& state);
    // The panel's lines alone, as the 500 ms refresh changes them.
    void SetPanel(const std::string (&lines)[6]);
    // Other board and piece pictures (the settings changed); drawn at once.
    void SetImages(CBoardImages images);

    // Move list (id 1061).
    void SetMoveRows(const std::vector<std::string>& rows);
    void AppendMoveRow(const std::string& row);
    void ReplaceMoveRow(int row, const std::string& text);
    void SelectMoveRow(int row);
    QListWidget* MoveList() { return m_pMoveList; }

    // Comment box (id 1060).
    std::string CommentText() const;
    void SetCommentText(const std::string& text);
    QPlainTextEdit* CommentBox() { return m_pComment; }

    // The window as last drawn, without the child windows.
    const QImage& Picture() const { return m_Window; }
    // Layout units to window points: everything is drawn at this scale (ViewScale of the size).
    double Scale() const { return m_dScale; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Redraw();
    void DragTo(QPoint corner);
    void EndDrag();
    // A window point in layout units, and a rectangle in layout units on the window.
    QPoint ToLayout(QPointF at) const;
    QRect ToWindow(const QRect& layoutRect) const;
    // The client size in layout units.
    int LayoutWidth() const;
    int LayoutHeight() const;

    CBoardLayout m_Layout;
    CBoardRenderer m_Renderer;
    CBoardViewState m_State;
    IBoardViewInput* m_pInput = nullptr;
    QImage m_Window;
    double m_dScale = 1.0;
    QListWidget* m_pMoveList;
    QPlainTextEdit* m_pComment;
    bool m_bShown = false;
    bool m_bSelectingRow = false;  // a row selected by the program, not the user
    std::string m_LastComment;     // as the program last set it or the user last left it
    // Dragging: the background saved under the dragged piece and where.
    bool m_bDragging = false;
    QPoint m_DragCorner;
    QImage m_DragSaved;
};

}  // namespace marovan
