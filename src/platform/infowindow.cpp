/*
 * Keeps the output text as a deque of same-colour runs under one mutex. Output filters by level,
 * copies to standard error and the log, and passes shown text to AppendLocked, which merges runs,
 * counts bytes and newlines, forwards to sinks and calls TrimLocked once lines exceed kMaxLines.
 * TrimLocked removes whole lines from the front and hands sinks the exact removed text.
 * COutputCapture registers itself as a sink for its lifetime.
 */
#include "platform/infowindow.h"

#include <algorithm>

#include "platform/text.h"

namespace marovan {

namespace {

int CountNewlines(std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A terminal wants "\n" line ends.
std::string WithoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a carriage return directly before a newline is dropped; a lone \r is kept, so
        // "a\r\nb\r" becomes "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

CInfoWindow::~CInfoWindow() { CloseLog(); }

void CInfoWindow::Create(int outputLevel, bool outputFile, const std::filesystem::path& dataDir) {
    SetOutputLevel(outputLevel);
    if (outputFile) OpenLog(dataDir / "Marovan.log");
}

void CInfoWindow::Output(std::string_view text, Rgb colour, int level) {
    std::lock_guard lock(m_mutex);
    // Level 0 hides all; otherwise text passes at or below the setting, so level 2 text shows at
    // setting 3.
    const bool shown = m_nOutputLevel != 0 && level <= m_nOutputLevel;
    if (m_bCommandLine && (shown || colour == colour::kDarkRed)) {
        const std::string line = WithoutCarriageReturns(text);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (!shown) return;
    if (m_bWritingEnabled) AppendLocked(text, colour);
    if (m_pLog) {
        // The log receives the text converted from UTF-8 to CP932, while the model and sinks keep
        // UTF-8.
        const std::string bytes = Utf8ToCp932(text);
        std::fwrite(bytes.data(), 1, bytes.size(), m_pLog);
        std::fflush(m_pLog);
    }
}

void CInfoWindow::AppendLocked(std::string_view text, Rgb colour) {
    if (text.empty()) return;
    // Consecutive texts of one colour are merged into the last run, so the run count stays small.
    if (!m_runs.empty() && m_runs.back().colour == colour) {
        m_runs.back().text += text;
    } else {
        m_runs.push_back({std::string(text), colour});
    }
    m_nTextLength += text.size();
    m_nLineCount += CountNewlines(text);
    for (IOutputSink* sink : m_sinks) sink->append(text, colour);
    if (m_nLineCount > kMaxLines) TrimLocked();
}

// Drops about the first quarter of the text. The cut is moved forward to the next line end so that no
// line is left half (and no character split); the line count is then recounted from what is left.
void CInfoWindow::TrimLocked() {
    // Example: with 4000 bytes in runs of 600 and 3400, the target 1000 falls in the second run at
    // index 400; a newline found at index 450 there moves the cut to 600 + 451 = 1051.
    size_t cut = m_nTextLength / 4;
    size_t offset = 0;
    size_t runIndex = 0;
    for (; runIndex < m_runs.size(); ++runIndex) {
        const std::string& t = m_runs[runIndex].text;
        if (offset + t.size() > cut) {
            // Once cut has been moved to a run's end, the next run is searched from its start,
            // since cut - offset is then 0.
            const size_t nl = t.find('\n', cut - offset);
            if (nl != std::string::npos) {
                cut = offset + nl + 1;
                break;
            }
            cut = offset + t.size();  // no line end in this run: look in the next one
        }
        offset += t.size();
    }
    if (runIndex == m_runs.size()) {
        // Only a long unfinished line follows the quarter: cut after the last line end instead.
        cut = 0;
        offset = m_nTextLength;
        // Walking backward, the last run containing a newline decides the cut; with no newline
        // anywhere cut stays 0 and nothing is removed.
        for (size_t i = m_runs.size(); i-- > 0;) {
            const std::string& t = m_runs[i].text;
            offset -= t.size();
            const size_t nl = t.rfind('\n');
            if (nl != std::string::npos) {
                cut = offset + nl + 1;
                break;
            }
        }
    }

    std::string removed;
    removed.reserve(cut);
    size_t left = cut;
    // Whole runs are popped until the cut lies inside one, which is then shortened in place;
    // removed collects exactly the dropped bytes for the sinks.
    while (left > 0 && !m_runs.empty()) {
        std::string& t = m_runs.front().text;
        if (t.size() <= left) {
            removed += t;
            left -= t.size();
            m_runs.pop_front();
        } else {
            removed.append(t, 0, left);
            t.erase(0, left);
            left = 0;
        }
    }
    m_nTextLength -= cut;
    m_nLineCount = 0;
    for (const OutputRun& run : m_runs) m_nLineCount += CountNewlines(run.text);
    for (IOutputSink* sink : m_sinks) sink->removeFront(removed);
}

void CInfoWindow::Clear() {
    std::lock_guard lock(m_mutex);
    m_runs.clear();
    m_nTextLength = 0;
    m_nLineCount = 0;
    for (IOutputSink* sink : m_sinks) sink->clear();
}

void CInfoWindow::SetOutputLevel(int level) {
    std::lock_guard lock(m_mutex);
    m_nOutputLevel = std::clamp(level, 0, 9);
}

int CInfoWindow::OutputLevel() const {
    std::lock_guard lock(m_mutex);
    return m_nOutputLevel;
}

void CInfoWindow::SetWritingEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_bWritingEnabled = enabled;
}

bool CInfoWindow::WritingEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_bWritingEnabled;
}

bool CInfoWindow::OpenLog(const std::filesystem::path& file) {
    // Binary append: the texts carry their own "\r\n".
    FILE* f = std::fopen(file.string().c_str(), "ab");
    std::lock_guard lock(m_mutex);
    if (m_pLog) std::fclose(m_pLog);
    m_pLog = f;
    return f != nullptr;
}

void CInfoWindow::CloseLog() {
    std::lock_guard lock(m_mutex);
    if (m_pLog) std::fclose(m_pLog);
    m_pLog = nullptr;
}

bool CInfoWindow::HasLog() const {
    std::lock_guard lock(m_mutex);
    return m_pLog != nullptr;
}

void CInfoWindow::SetCommandLineMode(bool on) {
    std::lock_guard lock(m_mutex);
    m_bCommandLine = on;
}

void CInfoWindow::AddSink(IOutputSink* sink) {
    std::lock_guard lock(m_mutex);
    if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) m_sinks.push_back(sink);
}

void CInfoWindow::RemoveSink(IOutputSink* sink) {
    std::lock_guard lock(m_mutex);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

std::vector<OutputRun> CInfoWindow::Runs() const {
    std::lock_guard lock(m_mutex);
    return {m_runs.begin(), m_runs.end()};
}

std::string CInfoWindow::Text() const {
    std::lock_guard lock(m_mutex);
    std::string all;
    all.reserve(m_nTextLength);
    for (const OutputRun& run : m_runs) all += run.text;
    return all;
}

int CInfoWindow::LineCount() const {
    std::lock_guard lock(m_mutex);
    return m_nLineCount;
}

CInfoWindow& TheInfoWindow() {
    static CInfoWindow* const window = new CInfoWindow;
    return *window;
}

// The previous level is read in the initialiser list before the new level is set, so the
// destructor can restore it.
COutputCapture::COutputCapture(int level) : m_nPreviousLevel(TheInfoWindow().OutputLevel()) {
    TheInfoWindow().SetOutputLevel(level);
    TheInfoWindow().AddSink(this);
}

COutputCapture::~COutputCapture() {
    // RemoveSink takes the window's lock, so it waits out any append in progress before the
    // capture is destroyed.
    TheInfoWindow().RemoveSink(this);
    TheInfoWindow().SetOutputLevel(m_nPreviousLevel);
}

// Called with the window's lock held; the capture's own lock guards against concurrent Text or
// Runs readers.
void COutputCapture::append(std::string_view text, Rgb colour) {
    std::lock_guard lock(m_mutex);
    if (!m_runs.empty() && m_runs.back().colour == colour) {
        m_runs.back().text += text;
    } else {
        m_runs.push_back({std::string(text), colour});
    }
}

std::string COutputCapture::Text() const {
    std::lock_guard lock(m_mutex);
    std::string all;
    for (const OutputRun& run : m_runs) all += run.text;
    return all;
}

std::vector<OutputRun> COutputCapture::Runs() const {
    std::lock_guard lock(m_mutex);
    return m_runs;
}

bool COutputCapture::Contains(std::string_view part) const { return Text().find(part) != std::string::npos; }

}  // namespace marovan
