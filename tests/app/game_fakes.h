#pragma once
// Stand-ins for the screen, the engine and the line links, so that whole games run headless: a
// scripted IGameUi, an engine whose answers a test function decides, and scripted line links.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gameengine.h"
#include "app/gameui.h"
#include "app/linkprovider.h"
#include "board/board.h"
#include "platform/uiqueue.h"

namespace marovan::test {

class CFakeGameUi : public IGameUi {
public:
    void ShowMessage(const std::string& text) override { m_Messages.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        m_Questions.push_back(text);
        if (m_Answers.empty()) return true;
        const bool a = m_Answers.front();
        m_Answers.pop_front();
        return a;
    }
    void ShowGameResult(const std::string& text) override { m_Results.push_back(text); }
    std::optional<CGameConditions> AskNewGame(const CGameConditions&, bool) override { return m_NewGame; }
    std::optional<std::string> AskOpenPath() override { return m_OpenPath; }
    std::optional<std::string> AskSavePath(const std::string& proposed) override {
        m_ProposedSave = proposed;
        return m_SavePath;
    }
    bool WriteClipboard(const std::string& text) override {
        m_Clipboard = text;
        return true;
    }
    std::optional<std::string> ReadClipboard() override { return m_Clipboard; }
    void SetTitle(const std::string& title) override { m_Titles.push_back(title); }
    void Redraw() override {}
    void MoveListChanged() override {}
    void CommentBoxChanged() override {}
    void GraphChanged() override {}
    void PlayPieceSound(int) override {}
    void ShowOutputWindow() override {}

    std::vector<std::string> m_Messages, m_Questions, m_Results, m_Titles;
    std::deque<bool> m_Answers;  // answers of AskYesNo in turn; yes when none is left
    std::optional<CGameConditions> m_NewGame;
    std::optional<std::string> m_OpenPath, m_SavePath;
    std::string m_ProposedSave;
    std::optional<std::string> m_Clipboard = std::string();
};

// The position a search request starts from.
std::unique_ptr<CBoard> RootOf(const CSearchRequest& request);
// A search result playing one USI move of the root (score in Black's view).
CSearchResult PlayUsi(const CSearchRequest& request, const std::string& usi, int score = 0);

// An engine whose answer a function decides; the answer is announced through the queue, as the
// think driver announces.
class CScriptedEngine : public IGameEngine {
public:
    using Script = std::function<CSearchResult(const CSearchRequest&)>;
    explicit CScriptedEngine(IUiQueue& queue) : m_Queue(queue) {}

    bool Start(const CSearchRequest& request, std::function<void(SearchOutcome)> done) override;
    void Stop() override { m_bThinking = false; }
    bool IsThinking() const override { return m_bThinking; }
    // Marks a search as running without a request (a pondering search).
    void SetThinking() { m_bThinking = true; }
    CSearchResult Result() const override { return m_Result; }
    CSearchStatus Status() const override { return {}; }
    void ClearTables() override {
        if (m_bThinking) ++m_nClearedWhileThinking;
    }
    int ThreadCount() const override { return m_nThreads; }
    bool SearchNow(const CSearchRequest& request, int threads, CSearchResult& result) override;
    void SetInvestigation(const CBoard& board, int iteration) override {
        m_nInvestigatedHash = board.m_nHash;
        m_nInvestigatedIteration = iteration;
    }
    std::vector<CTreeItem> TreeItems(const std::vector<std::string>&) override { return {}; }

    Script m_Script;               // null: the engine thinks until Answer is called
    bool m_bAnswerPonder = false;  // pondering searches are answered too
    std::vector<CSearchRequest> m_Requests;
    int m_nThreads = 1;
    int m_nClearedWhileThinking = 0;  // tables emptied under a running search
    // Nodes per second of a benchmark search on so many threads.
    std::function<uint64_t(int threads)> m_Nps = [](int) { return uint64_t{0}; };
    std::vector<int> m_BenchThreads;  // the thread counts of the benchmark searches
    uint64_t m_nInvestigatedHash = 0;
    int m_nInvestigatedIteration = 0;
    // Announces `result` for the running search.
    void Answer(const CSearchResult& result);

private:
    IUiQueue& m_Queue;
    std::function<void(SearchOutcome)> m_Done;
    CSearchResult m_Result;
    bool m_bThinking = false;
};

// The far end of a scripted link: what was sent to it, and lines it sends back.
struct CScriptedPeer {
    std::vector<std::string> m_Sent;
    // Called with every line sent to the peer; may Deliver replies.
    std::function<void(const std::string& line)> m_OnSend;
    int m_nOpened = 0;
    int m_nClosed = 0;
    bool m_bOpen = false;
    ILineLink::LineHandler m_Handler;
    IUiQueue* m_pQueue = nullptr;
    uint64_t m_nGeneration = 0;

    // Posts a line to the game, as a receiver thread would.
    void Deliver(const std::string& line, int value = 0);
};

class CScriptedLinkProvider : public ILinkProvider {
public:
    explicit CScriptedLinkProvider(IUiQueue& queue) : m_Queue(queue) {}

    std::unique_ptr<ILineLink> OpenSerial(int port) override;
    bool LibraryAvailable() const override { return m_bLibrary; }
    std::unique_ptr<ILineLink> OpenLibrary(const CBoard&) override;
    std::unique_ptr<ILineLink> ConnectClient(const CGameConditions&) override;
    std::unique_ptr<ILineLink> Listen(int) override;

    // Serial peers by port number; the library and the network have one each.
    std::map<int, std::shared_ptr<CScriptedPeer>> m_Serial;
    std::shared_ptr<CScriptedPeer> m_Library = std::make_shared<CScriptedPeer>();
    std::shared_ptr<CScriptedPeer> m_Network = std::make_shared<CScriptedPeer>();
    bool m_bLibrary = false;
    bool m_bFailSerial = false;
    bool m_bFailNetwork = false;  // no server answers
    std::shared_ptr<CScriptedPeer> Serial(int port);

private:
    std::unique_ptr<ILineLink> Open(const std::shared_ptr<CScriptedPeer>& peer);
    IUiQueue& m_Queue;
};

}  // namespace marovan::test
