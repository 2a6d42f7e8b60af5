#pragma once
// The output channel behind Output(): level filter, the text the output window shows, the log file, and
// standard error for the command-line programs. The Qt window is only a sink that shows the text model.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output.h"

namespace marovan {

// A stretch of text in one colour. Texts keep their own "\r\n" line ends.
struct OutputRun {
    std::string text;
    Rgb colour;
    bool operator==(const OutputRun&) const = default;
};

// Something that shows the output text. Called with CInfoWindow's lock held, on the thread that called
// Output: an implementation forwards to its own thread and never calls back into CInfoWindow.
class IOutputSink {
public:
    virtual ~IOutputSink() = default;
    virtual void append(std::string_view text, Rgb colour) = 0;
    virtual void clear() = 0;
    // The first `removed` text was trimmed away (it is a whole number of lines).
    virtual void removeFront(std::string_view removed) = 0;
};

class CInfoWindow {
public:
    static constexpr int kMaxLines = 4000;

    CInfoWindow() = default;
    ~CInfoWindow();
    CInfoWindow(const CInfoWindow&) = delete;
    CInfoWindow& operator=(const CInfoWindow&) = delete;

    // Start-up: the output level (OUTPUT_LEVEL) and, when outputFile (OUTPUT_FILE) is on, the log
    // dataDir / "Marovan.log" opened for appending. A log that cannot be opened is left out silently.
    void Create(int outputLevel, bool outputFile, const std::filesystem::path& dataDir);

    // Callable from any thread; one call's text is never interleaved with another's.
    void Output(std::string_view text, Rgb colour = colour::kBlack, int level = 0);
    // Empties the text and resets the line count.
    void Clear();

    void SetOutputLevel(int level);  // clamped to 0..9; 0 shows nothing at all
    int OutputLevel() const;
    // While disabled, lines pass to the log but not to the text model and the sinks.
    void SetWritingEnabled(bool enabled);
    bool WritingEnabled() const;
    // Opens a log file for appending (closing any previous one); false when it cannot be opened.
    bool OpenLog(const std::filesystem::path& file);
    void CloseLog();
    bool HasLog() const;
    // Command-line programs: error lines (dark red) always reach standard error, whatever the level;
    // other lines that pass the level filter go there too, since there is no window.
    void SetCommandLineMode(bool on);

    void AddSink(IOutputSink* sink);
    void RemoveSink(IOutputSink* sink);

    // Copies of the text model, for a window that opens late and for tests.
    std::vector<OutputRun> Runs() const;
    std::string Text() const;
    int LineCount() const;

private:
    void AppendLocked(std::string_view text, Rgb colour);
    void TrimLocked();

    mutable std::mutex m_mutex;
    int m_nOutputLevel = 0;
    bool m_bWritingEnabled = true;
    bool m_bCommandLine = false;
    FILE* m_pLog = nullptr;
    std::deque<OutputRun> m_runs;
    size_t m_nTextLength = 0;  // bytes of all runs
    int m_nLineCount = 0;      // "\n" in the text
    std::vector<IOutputSink*> m_sinks;
};

// The process-wide channel that Output() and OutputError() write to. Never destroyed, so that output
// from other static objects' destructors stays safe.
CInfoWindow& TheInfoWindow();

// Collects what reaches the process-wide channel while it lives, at the given level; restores the
// previous level afterwards. For tests and tools that want to read the output lines.
class COutputCapture : public IOutputSink {
public:
    explicit COutputCapture(int level = 9);
    ~COutputCapture() override;
    COutputCapture(const COutputCapture&) = delete;
    COutputCapture& operator=(const COutputCapture&) = delete;

    std::string Text() const;
    std::vector<OutputRun> Runs() const;
    // True when some captured text contains `part`.
    bool Contains(std::string_view part) const;

    void append(std::string_view text, Rgb colour) override;
    void clear() override {}
    void removeFront(std::string_view) override {}

private:
    int m_nPreviousLevel;
    mutable std::mutex m_mutex;
    std::vector<OutputRun> m_runs;
};

}  // namespace marovan
