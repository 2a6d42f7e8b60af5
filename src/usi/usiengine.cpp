/*
 * Connects a USI front end to the search thread. Init loads the parameters, forms, opening table
 * and books once, then builds a fresh search thread and wires its result and iteration callbacks.
 * Start turns a think request into a search request and stores the done callback. Results come
 * back through OnOutcome, and Deliver hands each one to that callback at most once. Iteration
 * reports are posted to the front end's thread through the UI queue.
 */
#include "usi/usiengine.h"

#include <algorithm>

#include "platform/output.h"
#include "platform/uiqueue.h"
#include "search/search.h"
#include "search/searchlimits.h"

namespace marovan {

namespace {

// The best move is the first move of the line and stays default on an empty line. Moves beyond the
// list's capacity are dropped.
CUsiThinkResult FromLine(int score, const std::vector<CSST>& line) {
    CUsiThinkResult r;
    if (!line.empty()) r.m_Best = line.front();
    for (const CSST& m : line) {
        if (r.m_Line.Size() >= r.m_Line.Capacity()) break;
        r.m_Line.Add(m);
    }
    r.m_nScore = score;
    return r;
}

}  // namespace

CUsiEngine::CUsiEngine(IUiQueue& queue, std::filesystem::path dataDir)
    : m_Queue(queue), m_DataDir(std::move(dataDir)) {}

CUsiEngine::~CUsiEngine() {
    if (m_pThread) m_pThread->Stop();
}

bool CUsiEngine::Init(int hashMB, int threads) {
    // Any running thread is stopped before it is replaced. The loaded data below is kept across
    // repeated Init calls.
    if (m_pThread) m_pThread->Stop();
    m_pThread.reset();
    if (!m_pParam) {
        m_pParam = std::make_unique<CShogiParamManager>(m_DataDir);
        if (!m_pParam->Load()) OutputError("評価関数パラメータが読めません: " + m_DataDir.string() + "\r\n");
    }
    if (!m_pForms) {
        m_pForms = std::make_unique<CFormList>();
        m_pForms->Load(m_DataDir / "Form.dat");
    }
    if (!m_pOpening) {
        m_pOpening = std::make_unique<COpeningTable>();
        if (m_pOpening->Init()) m_pOpening->Load(m_DataDir / COpeningTable::kFileName);
    }
    CSearchThreadConfig config;
    // For example, a request for 0 threads becomes 1.
    config.m_nThreads = std::clamp(threads, 1, kMaxSearchThreads);
    config.m_nHashMB = hashMB;
    m_pThread = std::make_unique<CSearchThread>(m_pParam.get(), config, &m_Queue);
    m_pThread->SetForms(m_pForms.get());
    // As the desktop program does: the engine's noise and book choices differ from run to run.
    m_pThread->Search().SeedRandom(CSearch::ClockSeed());
    // The books that are there: Book00.dat for the even game, a handicap book where one was made.
    CBook* books = m_pThread->Search().m_Books;
    InitBooks(books, kDefaultBookMB);
    for (int n = 0; n < kBookCount; ++n) {
        // Book 0 is always loaded, while the other books are loaded only if their file exists.
        if (n == 0 || std::filesystem::exists(BookFilePath(m_DataDir, n)))
            books[n].Load(BookFilePath(m_DataDir, n));
    }
    m_pBookProbe = std::make_unique<CSearchBookProbe>(books);
    m_pThread->SetBook(m_pBookProbe.get());
    m_pThread->SetOpeningTable(m_pOpening.get());
    m_pThread->SetResultHandler([this](SearchOutcome outcome) { OnOutcome(outcome); });
    m_pThread->SetIterationCallback([this](const CIterationInfo& info) {
        if (!m_IterationHandler) return;
        CUsiThinkResult r = FromLine(info.m_nScore, info.m_Line);
        r.m_nIteration = info.m_nIteration;
        r.m_nNodes = static_cast<int64_t>(info.m_nNodes);
        r.m_nNps = static_cast<int64_t>(info.m_nNps);
        // A mate search reports only ±30000 or 0, so any nonzero score in mate-solving mode means
        // a mate was found.
        r.m_bMate = info.m_bMateSolving && info.m_nScore != 0;
        // Called on the thinking thread: hand it to the front end's thread.
        m_Queue.post([this, r] {
            if (m_IterationHandler) m_IterationHandler(r);
        });
    });
    return true;
}

void CUsiEngine::Start(const CUsiThinkRequest& request, std::function<void(const CUsiThinkResult&)> done) {
    // A Start without an earlier Init runs with 256 MB and one thread.
    if (!m_pThread) Init(256, 1);
    CSearchRequest r;
    r.m_eRequest = request.m_bMateOnly ? RequestKind::kProblem : RequestKind::kGame;
    r.m_pStart = std::make_shared<const CBoard>(*request.m_pStart);
    r.m_Moves.assign(request.m_pMoves->begin(), request.m_pMoves->end());
    r.m_nLevel = request.m_nLevel;
    r.m_dSecondsPerMove = request.m_dSeconds;
    // go infinite and pondering end on stop or ponderhit, never by an iteration count.
    if (request.m_nLevel == kLevelNoLimit) r.m_nMaxIteration = kTimeBoundIterations;
    r.m_bBook = request.m_bBook;
    r.m_bRandom = request.m_bRandom;
    r.m_nTechniques = request.m_nTechniques;
    r.m_dConsumedSeconds = request.m_dConsumed[0];
    r.m_dOpponentSeconds = request.m_dConsumed[1];
    r.m_bPonder = request.m_bPonder;
    // The engine builds the castle asked for; the opponent may be building any. While pondering the
    // root is the opponent's turn.
    const int side = request.m_pStart->m_nSide ^ static_cast<int>(request.m_pMoves->Size() % 2);
    r.m_strWantedForm[request.m_bPonder ? side ^ 1 : side] = request.m_strStrategy;
    // While pondering, the predicted move is the last move of the record.
    if (request.m_bPonder && !r.m_Moves.empty()) r.m_PredictSST = r.m_Moves.back();
    // The request is kept so that PonderHit can restart it.
    m_Request = r;
    m_Done = std::move(done);
    // The flag is reset for each new request, so an earlier Stop does not mark this result as
    // stopped.
    m_bStopAsked = false;
    if (!m_pThread->Start(r)) {
        // Refused (no thread, bad record): answer with no move, so that the front end plays a legal
        // move of its own or resigns rather than repeat an old result.
        m_Queue.post([this] { Deliver(CUsiThinkResult{}); });
    }
}

void CUsiEngine::PonderHit() {
    // The stored request is rerun as a real search. m_Done is left untouched, so the result still
    // goes to the callback given to Start.
    CSearchRequest real = m_Request;
    real.m_bPonder = false;
    real.m_PredictSST = CSST::Invalid();
    m_Request = real;
    m_pThread->Start(real);
}

void CUsiEngine::Stop() {
    if (!m_pThread) return;
    // This flag makes OnOutcome mark the result as stopped.
    m_bStopAsked = true;
    m_pThread->MoveNow();
}

void CUsiEngine::Abort() {
    // The callback is cleared first, so a result arriving during the stop is not delivered.
    m_Done = nullptr;
    if (m_pThread) m_pThread->Stop();
}

void CUsiEngine::SetIterationHandler(std::function<void(const CUsiThinkResult&)> handler) {
    m_IterationHandler = std::move(handler);
}

bool CUsiEngine::Thinking() const { return m_pThread && m_pThread->IsThinking(); }

uint32_t CUsiEngine::RandomState() const { return m_pThread ? m_pThread->Search().RandomState() : 0; }

bool CUsiEngine::Live(CUsiLive& live) const {
    // Live returns false, leaving `live` untouched, when no search is running.
    if (!m_pThread || !m_pThread->IsThinking()) return false;
    const CSearchStatus status = m_pThread->Status();
    live.m_nIteration = status.m_nIteration;
    live.m_Best = status.m_BestSST;
    live.m_nScore = status.m_nBestScore;
    live.m_nNodes = static_cast<int64_t>(status.m_nNodes);
    return true;
}

void CUsiEngine::OnOutcome(SearchOutcome outcome) {
    const CSearchResult result = m_pThread->Result();
    CUsiThinkResult r = FromLine(result.m_nScore, result.m_BestLine);
    r.m_eOutcome = outcome;
    // The result's best move replaces the line's first move. An empty line then gets that move
    // alone, if it is ordinary.
    r.m_Best = result.m_BestSST;
    if (r.m_Line.Size() == 0 && r.m_Best.IsOrdinary()) r.m_Line.Add(r.m_Best);
    r.m_Reply = result.m_ExpectSST;
    r.m_nNodes = static_cast<int64_t>(result.m_nNodes);
    r.m_nNps = static_cast<int64_t>(result.m_nNps);
    r.m_nIteration = result.m_nIteration;
    r.m_bMate = result.m_bMateFound;
    // A result counts as stopped either when Stop was asked or when the search ran out of time.
    r.m_bStopped = m_bStopAsked || result.m_bTimeOut;
    Deliver(r);
}

void CUsiEngine::Deliver(const CUsiThinkResult& r) {
    if (m_Done) {
        // The callback is moved out before it is called. A callback that starts a new search can
        // then install its own m_Done without having it cleared here, and a second delivery finds
        // nothing to call.
        auto done = std::move(m_Done);
        m_Done = nullptr;
        done(r);
    }
}

}  // namespace marovan
