#pragma once
// The output window ("アウトプット"): shows the text of CInfoWindow in a read-only rich-text control.
// Output comes from any thread; the window's sink only queues it, and the UI thread applies the queue,
// so no thread ever waits for the UI thread (which may itself be waiting for that thread).
#include <QTextEdit>
#include <QWidget>
#include <mutex>
#include <string>
#include <vector>

#include "platform/infowindow.h"

namespace marovan {

class COutputWindow : public QWidget, private IOutputSink {
    Q_OBJECT
public:
    // Shows what `channel` already holds and follows it from then on.
    explicit COutputWindow(CInfoWindow& channel, QWidget* parent = nullptr);
    ~COutputWindow() override;

    // Command 32773: shows the window right of `mainFrame` (or hides a visible one).
    void Toggle(const QRect& mainFrame, const QRect& screen);
    QTextEdit* Control() { return m_pText; }
    // Applies what is queued now (the event loop does this by itself).
    void ApplyPending();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CPending {
        enum class Kind { kAppend, kClear, kRemoveFront } kind;
        std::string text;
        Rgb colour;
    };
    void append(std::string_view text, Rgb colour) override;
    void clear() override;
    void removeFront(std::string_view removed) override;
    void Queue(CPending item);
    void Insert(const std::string& text, Rgb colour);
    void RemoveLines(int lines);

    CInfoWindow& m_Channel;
    QTextEdit* m_pText;
    std::mutex m_mutex;
    std::vector<CPending> m_pending;
    bool m_bFlushQueued = false;
};

}  // namespace marovan
