/*
 * Mirrors the info channel's text in a read-only editor. Sink calls from any thread only push onto
 * a mutex-guarded queue and post at most one ApplyPending to the UI thread until that call drains
 * the queue. ApplyPending swaps the queue out under the lock, replays appends, clears and front
 * removals in order, then scrolls to the end. Closing only hides the window; Toggle places it
 * right of the main frame.
 */
#include "gui/outputwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "gui/fonts.h"
#include "gui/richtext.h"
#include "gui/windowplacement.h"

namespace marovan {

COutputWindow::COutputWindow(CInfoWindow& channel, QWidget* parent)
    : QWidget(parent, Qt::Window), m_Channel(channel), m_pText(new QTextEdit(this)) {
    setWindowTitle(QString::fromUtf8("アウトプット"));
    m_pText->setReadOnly(true);
    m_pText->setAcceptRichText(false);
    m_pText->setFont(MonoFont(EvenPixelSize(9)));
    QPalette palette = m_pText->palette();
    palette.setColor(QPalette::Base, QColor(220, 220, 220));
    m_pText->setPalette(palette);
    // At the top-left corner, as wide as the screen, until it is first shown beside the main window.
    const QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(0, 0, screen ? screen->availableGeometry().width() : 800, 400);
    // The window is made at start-up, before other threads write, so no line falls between the two.
    for (const OutputRun& run : m_Channel.Runs()) Queue({CPending::Kind::kAppend, run.text, run.colour});
    m_Channel.AddSink(this);
}

COutputWindow::~COutputWindow() { m_Channel.RemoveSink(this); }

void COutputWindow::append(std::string_view text, Rgb colour) {
    Queue({CPending::Kind::kAppend, std::string(text), colour});
}
void COutputWindow::clear() { Queue({CPending::Kind::kClear, {}, {}}); }
void COutputWindow::removeFront(std::string_view removed) {
    Queue({CPending::Kind::kRemoveFront, std::string(removed), {}});
}

void COutputWindow::Queue(CPending item) {
    std::lock_guard lock(m_mutex);
    m_pending.push_back(std::move(item));
    // A flush already posted will pick this item up, so only the first item after a drain posts
    // one.
    if (m_bFlushQueued) return;
    m_bFlushQueued = true;
    QMetaObject::invokeMethod(this, &COutputWindow::ApplyPending, Qt::QueuedConnection);
}

void COutputWindow::ApplyPending() {
    std::vector<CPending> items;
    {
        std::lock_guard lock(m_mutex);
        // Swapping under the lock lets writers go on while the editor is updated; clearing the
        // flag here makes items queued during the replay post a new flush.
        items.swap(m_pending);
        m_bFlushQueued = false;
    }
    for (const CPending& item : items) {
        switch (item.kind) {
            case CPending::Kind::kAppend:
                Insert(item.text, item.colour);
                break;
            case CPending::Kind::kClear:
                m_pText->clear();
                break;
            case CPending::Kind::kRemoveFront:
                // The removed text's newline count gives the lines to drop, so "a\nb\n" removes
                // two lines from the top.
                RemoveLines(static_cast<int>(std::count(item.text.begin(), item.text.end(), '\n')));
                break;
        }
    }
    // An empty batch, as from a direct call with nothing queued, leaves the scroll position alone.
    if (!items.empty()) m_pText->verticalScrollBar()->setValue(m_pText->verticalScrollBar()->maximum());
}

void COutputWindow::Insert(const std::string& text, Rgb colour) { AppendPlainText(*m_pText, text, colour); }

void COutputWindow::RemoveLines(int lines) {
    QTextCursor cursor(m_pText->document());
    cursor.movePosition(QTextCursor::Start);
    // Selecting n blocks from the start takes the first n lines; with n of 0 nothing is selected
    // or removed.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, lines);
    cursor.removeSelectedText();
}

void COutputWindow::Toggle(const QRect& mainFrame, const QRect& screen) {
    if (isVisible()) {
        hide();
        return;
    }
    // Writing to the channel is switched on whenever the window is shown.
    m_Channel.SetWritingEnabled(true);
    // The width is what the screen leaves beside the main frame less 8 px, at least 200: a 1920 px
    // screen and a 1300 px frame give 612 px.
    const int width = std::max(screen.width() - mainFrame.width() - 8, 200);
    // The frame's position: the title bar stays on the screen.
    const QRect r =
        OnScreen(QSize(width, screen.height() - 8), QPoint(mainFrame.right() + 1, screen.top()), screen);
    resize(r.size());
    move(r.topLeft());
    show();
}

void COutputWindow::closeEvent(QCloseEvent* event) {
    // The close is refused and the window only hidden, so it keeps its text and can be toggled
    // back.
    event->ignore();
    hide();
}

void COutputWindow::resizeEvent(QResizeEvent*) { m_pText->setGeometry(rect()); }

}  // namespace marovan
