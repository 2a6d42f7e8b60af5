/*
 * Runs headless games by faking the engine and the line links. RootOf rebuilds a request's
 * position from its start board, or the even setup, and then plays its moves. PlayUsi turns one
 * USI move on that position into a search result. The scripted engine records each request and
 * posts its completion through the UI queue. Links from the provider share peers, and each peer's
 * generation counter ties queued lines to one open period.
 */
#include "app/game_fakes.h"

#include <gtest/gtest.h>

#include "board/handicap.h"
#include "board/sfen.h"

namespace marovan::test {

std::unique_ptr<CBoard> RootOf(const CSearchRequest& request) {
    auto board = std::make_unique<CBoard>();
    if (request.m_pStart)
        *board = *request.m_pStart;
    else
        SetHandicap(*board, 0);
    for (const CSST& m : request.m_Moves) {
        board->Move(m);
        board->CommitMoves();
    }
    return board;
}

CSearchResult PlayUsi(const CSearchRequest& request, const std::string& usi, int score) {
    auto root = RootOf(request);
    CSearchResult r;
    r.m_nRootSide = root->m_nSide;
    r.m_nScore = score;
    EXPECT_TRUE(ReadUsiMove(*root, usi, r.m_BestSST)) << usi;
    r.m_BestLine.push_back(r.m_BestSST);
    return r;
}

bool CScriptedEngine::Start(const CSearchRequest& request, std::function<void(SearchOutcome)> done) {
    m_Requests.push_back(request);
    m_Done = std::move(done);
    m_bThinking = true;
    // Pondering requests are answered only when m_bAnswerPonder is set. With no script, nothing is
    // answered and the engine stays thinking until a test calls Answer itself.
    if (m_Script && (!request.m_bPonder || m_bAnswerPonder)) Answer(m_Script(request));
    return true;
}

bool CScriptedEngine::SearchNow(const CSearchRequest&, int threads, CSearchResult& result) {
    m_BenchThreads.push_back(threads);
    result = CSearchResult{};
    result.m_nNps = m_Nps(threads);
    result.m_dSeconds = 1.0;
    result.m_nNodes = result.m_nNps;
    return true;
}

void CScriptedEngine::Answer(const CSearchResult& result) {
    m_Result = result;
    m_bThinking = false;
    // The callback and outcome are copied into the posted task, so a later Start that replaces
    // m_Done does not redirect this answer. The callback runs only when the test pumps the queue.
    auto done = m_Done;
    const SearchOutcome outcome = result.m_eOutcome;
    m_Queue.post([done, outcome] { done(outcome); });
}

void CScriptedPeer::Deliver(const std::string& line, int value) {
    // The generation is captured now and compared when the task runs. A line posted before a Close
    // or a reopen therefore reaches no handler.
    const uint64_t generation = m_nGeneration;
    m_pQueue->post([this, generation, line, value] {
        if (m_bOpen && generation == m_nGeneration && m_Handler) m_Handler(line, value);
    });
}

namespace {

class CScriptedLink : public ILineLink {
public:
    explicit CScriptedLink(std::shared_ptr<CScriptedPeer> peer) : m_pPeer(std::move(peer)) {}
    ~CScriptedLink() override { Close(); }
    void SetLineHandler(LineHandler handler) override { m_pPeer->m_Handler = std::move(handler); }
    bool SendLine(std::string_view line) override {
        if (!m_pPeer->m_bOpen) return false;
        m_pPeer->m_Sent.emplace_back(line);
        if (m_pPeer->m_OnSend) m_pPeer->m_OnSend(std::string(line));
        return true;
    }
    void Close() override {
        // A second Close does nothing, so the destructor does not count an already closed link
        // again.
        if (!m_pPeer->m_bOpen) return;
        m_pPeer->m_bOpen = false;
        ++m_pPeer->m_nClosed;
        ++m_pPeer->m_nGeneration;  // lines on their way are dropped
    }

private:
    std::shared_ptr<CScriptedPeer> m_pPeer;
};

}  // namespace

std::shared_ptr<CScriptedPeer> CScriptedLinkProvider::Serial(int port) {
    auto& p = m_Serial[port];
    if (!p) p = std::make_shared<CScriptedPeer>();
    return p;
}

// Opening binds the peer to this provider's queue and starts a new generation, so deliveries
// queued under an earlier link are dropped.
std::unique_ptr<ILineLink> CScriptedLinkProvider::Open(const std::shared_ptr<CScriptedPeer>& peer) {
    peer->m_pQueue = &m_Queue;
    peer->m_bOpen = true;
    ++peer->m_nOpened;
    ++peer->m_nGeneration;
    return std::make_unique<CScriptedLink>(peer);
}

std::unique_ptr<ILineLink> CScriptedLinkProvider::OpenSerial(int port) {
    if (m_bFailSerial) return nullptr;
    return Open(Serial(port));
}

std::unique_ptr<ILineLink> CScriptedLinkProvider::OpenLibrary(const CBoard&) { return Open(m_Library); }
std::unique_ptr<ILineLink> CScriptedLinkProvider::ConnectClient(const CGameConditions&) {
    if (m_bFailNetwork) return nullptr;
    return Open(m_Network);
}
std::unique_ptr<ILineLink> CScriptedLinkProvider::Listen(int) { return Open(m_Network); }

}  // namespace marovan::test
