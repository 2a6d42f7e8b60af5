/*
 * Turns each GUI command line into calls on the thinker and writes the USI replies through the
 * writer. A search's life runs through m_eState: CmdGo picks Mate, Infinite, Pondering or Thinking
 * and calls StartSearch, OnTick stops it at its limit and prints progress, and OnResult either
 * holds the answer back in m_Pending until stop or ponderhit or writes info and bestmove. Engine
 * set-up is lazy: hash and thread changes clear m_bInitDone, and isready calls SetUpEngine, or the
 * next go does when isready came during a search. The position is kept as a start board plus a
 * move list, with m_pRoot the board after them.
 */
#include "usi/usisession.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/rules.h"
#include "board/sfen.h"
#include "platform/strformat.h"
#include "platform/sysinfo.h"
#include "search/searchlimits.h"
#include "search/searchthread.h"
#include "usi/usistrategy.h"

namespace marovan {

namespace {

// Splits on spaces, tabs and carriage returns, so a CRLF line loses its '\r', and runs of
// separators give no empty words; "go  btime 10\r" gives go, btime, 10. The views point into
// `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Accepts only a token that is wholly a decimal integer: "12x" fails because from_chars stops
// before the end, and an empty token, a leading '+' or a value past int64 range fails with an
// error code.
bool ToInt(std::string_view text, int64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Lengths must match first; each byte goes to tolower as unsigned char, since a negative char
// argument would be undefined.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Seconds for a "go" without any clock.
constexpr double kDefaultSeconds = 5.0;
// OnTick writes at most one progress line per this many milliseconds.
constexpr int64_t kInfoIntervalMs = 1000;

}  // namespace

CUsiSession::CUsiSession(IUsiThinker& thinker, Writer write)
    : m_Thinker(thinker),
      m_Write(std::move(write)),
      m_pStart(std::make_unique<CBoard>()),
      m_pRoot(std::make_unique<CBoard>()) {
    // The Threads default follows the machine's logical processor count, brought into
    // 1..kMaxSearchThreads.
    m_nThreads = std::clamp(LogicalProcessorCount(), 1, kMaxSearchThreads);
    // Handicap 0 is the position "position startpos" also sets, so a go before any position
    // searches it with no moves.
    SetHandicap(*m_pStart, 0);
    *m_pRoot = *m_pStart;
    // Iteration reports are shown only while this session thinks, and never for go mate, whose
    // answer is the checkmate line alone.
    m_Thinker.SetIterationHandler([this](const CUsiThinkResult& r) {
        if (Thinking() && m_eState != State::Mate) SendInfo(r);
    });
}

bool CUsiSession::OnLine(std::string_view line) {
    const std::vector<std::string_view> words = Split(line);
    if (words.empty()) return true;
    const std::string_view cmd = words[0];
    // The first occurrence of the command word is the command itself, since only separators
    // precede it; `rest` is everything after it in the raw line.
    const size_t restAt = line.find(cmd) + cmd.size();
    const std::string_view rest = restAt < line.size() ? line.substr(restAt) : std::string_view{};
    if (cmd == "usi")
        CmdUsi();
    else if (cmd == "isready")
        CmdIsReady();
    else if (cmd == "setoption")
        CmdSetOption(rest);
    else if (cmd == "usinewgame")
        NewGame();
    else if (cmd == "position")
        CmdPosition(rest);
    else if (cmd == "go")
        CmdGo(rest);
    else if (cmd == "stop")
        CmdStop();
    else if (cmd == "ponderhit")
        CmdPonderHit();
    else if (cmd == "gameover") {
        // The answer of a search of a finished game is not sent.
        if (Thinking()) m_Thinker.Abort();
        // Dropping the held-back result keeps a later stop from writing a bestmove for the
        // finished game.
        m_eState = State::Idle;
        m_bResultPending = false;
    } else if (cmd == "quit") {
        // Abort returns only once the search has ended and its done never comes, so nothing
        // arrives after quit.
        if (Thinking()) m_Thinker.Abort();
        return false;
    } else {
        m_Write("info string unknown command " + std::string(cmd));
    }
    return true;
}

void CUsiSession::CmdUsi() {
    m_Write("id name Marovan");
    m_Write("id author the Marovan developers");
    // Hash and Threads advertise their current values, so a repeated usi after setoption shows the
    // new ones.
    m_Write(Format("option name USI_Hash type spin default %d min 1 max 65536", m_nHashMB));
    m_Write("option name USI_Ponder type check default true");
    m_Write(Format("option name Threads type spin default %d min 1 max %d", m_nThreads, kMaxSearchThreads));
    m_Write(Format("option name Level type spin default %d min %d max %d", kLevelConfiguredSeconds, kLevelMin,
                   kLevelMax));
    m_Write("option name UseBook type check default true");
    m_Write("option name Random type check default false");
    std::string strategy = "option name Strategy type combo default All";
    // The combo lists every romaji name; CmdSetOption maps the chosen one back to its form name.
    for (const CUsiStrategy& s : kUsiStrategies) strategy += std::string(" var ") + s.romaji;
    m_Write(strategy);
    m_Write("option name NetworkDelay type spin default 0 min 0 max 10000");
    // Each search technique is a check option named from the table; its default is whether its
    // flag is set in kDefaultTechniques.
    for (const CSearchTechniqueName& t : kSearchTechniqueNames) {
        m_Write(Format("option name %s type check default %s", t.m_pName,
                       (kDefaultTechniques & t.m_eTechnique) != 0 ? "true" : "false"));
    }
    m_Write("usiok");
}

void CUsiSession::CmdIsReady() {
    // During a search the engine is left alone; a new set-up waits for the next go.
    if (Thinking())
        m_bInitDeferred = !m_bInitDone;
    else
        SetUpEngine();
    m_Write("readyok");
}

void CUsiSession::SetUpEngine() {
    m_bInitDeferred = false;
    // Only hash and thread changes clear m_bInitDone, so other options never cause a new Init.
    if (m_bInitDone) return;
    if (!m_Thinker.Init(m_nHashMB, m_nThreads)) m_Write("info string the engine could not be set up");
    // Marked done even when Init failed, so it is not retried until an option clears the flag
    // again.
    m_bInitDone = true;
}

void CUsiSession::CmdSetOption(std::string_view args) {
    const std::vector<std::string_view> w = Split(args);
    std::string_view name, value;
    // Takes the word after "name" and after "value": a name or value with spaces keeps only its
    // first word, and a later repeat overrides an earlier one.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i] == "name") name = w[i + 1];
        if (w[i] == "value") value = w[i + 1];
    }
    int64_t number = 0;
    // A missing value is empty, so isNumber and on are both false: a check option without a value
    // is turned off.
    const bool isNumber = ToInt(value, number);
    const bool on = EqualsNoCase(value, "true");
    auto spin = [&](int& target, int lo, int hi) {
        // Out-of-range numbers are clamped rather than refused: USI_Hash value 100000 becomes
        // 65536.
        if (isNumber)
            target = static_cast<int>(std::clamp<int64_t>(number, lo, hi));
        else
            m_Write("info string option " + std::string(name) + " needs a number");
    };
    if (EqualsNoCase(name, "USI_Hash")) {
        spin(m_nHashMB, 1, 65536);
        // A new hash or thread count only marks the engine for set-up; Init runs at the next
        // isready.
        m_bInitDone = false;
    } else if (EqualsNoCase(name, "Threads")) {
        spin(m_nThreads, 1, kMaxSearchThreads);
        m_bInitDone = false;
    } else if (EqualsNoCase(name, "Level")) {
        spin(m_nLevel, kLevelMin, kLevelMax);
    } else if (EqualsNoCase(name, "NetworkDelay")) {
        spin(m_nNetworkDelay, 0, 10000);
    } else if (EqualsNoCase(name, "USI_Ponder")) {
        m_bPonderOption = on;
    } else if (EqualsNoCase(name, "UseBook")) {
        m_bUseBook = on;
    } else if (EqualsNoCase(name, "Strategy")) {
        // The romaji matches without case and the stored form name is what the engine is asked
        // for: "mino" stores 美濃囲い.
        const auto* s = std::find_if(std::begin(kUsiStrategies), std::end(kUsiStrategies),
                                     [&](const CUsiStrategy& k) { return EqualsNoCase(k.romaji, value); });
        if (s != std::end(kUsiStrategies))
            m_strStrategy = s->name;
        else
            m_Write("info string unknown Strategy " + std::string(value));
    } else if (EqualsNoCase(name, "Random")) {
        m_bRandom = on;
    } else if (const auto* t =
                   std::find_if(std::begin(kSearchTechniqueNames), std::end(kSearchTechniqueNames),
                                [&](const CSearchTechniqueName& k) { return EqualsNoCase(k.m_pName, name); });
               t != std::end(kSearchTechniqueNames)) {
        // Any other name is looked up in the technique table; "true" sets its flag and any other
        // value clears it.
        m_nTechniques = on ? (m_nTechniques | t->m_eTechnique) : (m_nTechniques & ~uint32_t(t->m_eTechnique));
    } else {
        m_Write("info string unknown option " + std::string(name));
    }
}

void CUsiSession::NewGame() {
    // Forgets the first clock so the next go records each side's starting main time afresh;
    // StartSearch measures time used from it.
    m_nInitialTime[0] = m_nInitialTime[1] = -1;
    m_bResultPending = false;
}

void CUsiSession::CmdPosition(std::string_view args) {
    const std::vector<std::string_view> w = Split(args);
    size_t i = 0;
    // The new position is built aside and replaces the current one only at the end, so a refused
    // sfen or a missing keyword leaves the previous position and moves untouched.
    auto start = std::make_unique<CBoard>();
    if (i < w.size() && w[i] == "startpos") {
        SetHandicap(*start, 0);
        ++i;
    } else if (i < w.size() && w[i] == "sfen") {
        ++i;
        std::string sfen;
        // The sfen is every word up to "moves", joined again with single spaces.
        while (i < w.size() && w[i] != "moves") {
            if (!sfen.empty()) sfen += ' ';
            sfen += w[i++];
        }
        if (!ReadSFEN(*start, sfen)) {
            m_Write("info string position refused: " + sfen);
            return;
        }
    } else {
        m_Write("info string position needs startpos or sfen");
        return;
    }
    auto root = std::make_unique<CBoard>(*start);
    m_Moves.Clear();
    if (i < w.size() && w[i] == "moves") ++i;
    for (; i < w.size(); ++i) {
        CSST move;
        // A move past the list's capacity, or one ReadUsiMove refuses, ends the position there;
        // the moves before it are kept and the position is still taken.
        if (m_Moves.Size() >= m_Moves.Capacity() || !ReadUsiMove(*root, w[i], move)) {
            m_Write("info string illegal move " + std::string(w[i]) + ": the position ends before it");
            break;
        }
        root->Move(move);
        root->CommitMoves();
        m_Moves.Add(move);
    }
    m_pStart = std::move(start);
    m_pRoot = std::move(root);
}

void CUsiSession::CmdGo(std::string_view args) {
    // A go during a search aborts it without an answer, so only the new search's bestmove is
    // written.
    if (Thinking()) {
        m_Write("info string go while thinking: the running search is dropped");
        m_Thinker.Abort();
        m_eState = State::Idle;
    }
    if (m_bInitDeferred) SetUpEngine();
    const std::vector<std::string_view> w = Split(args);
    CUsiClock clock;
    bool ponder = false, mate = false;
    int64_t mateMs = 0;
    m_bMateInfinite = false;
    for (size_t i = 0; i < w.size(); ++i) {
        int64_t v = 0;
        // A keyword takes the next word only when it parses as an integer; otherwise take does
        // nothing and that word is read as a keyword itself.
        const bool hasValue = i + 1 < w.size() && ToInt(w[i + 1], v);
        auto take = [&](int64_t& target) {
            if (hasValue) {
                target = ClampClockMs(v);
                // Any timed keyword with a value, even "byoyomi 0", counts as a clock.
                clock.m_bHasClock = true;
                ++i;
            }
        };
        if (w[i] == "btime")
            take(clock.m_nTime[0]);
        else if (w[i] == "wtime")
            take(clock.m_nTime[1]);
        else if (w[i] == "byoyomi")
            take(clock.m_nByoyomi);
        else if (w[i] == "binc")
            take(clock.m_nInc[0]);
        else if (w[i] == "winc")
            take(clock.m_nInc[1]);
        else if (w[i] == "infinite")
            clock.m_bInfinite = true;
        else if (w[i] == "ponder")
            ponder = true;
        else if (w[i] == "mate") {
            mate = true;
            if (hasValue) {
                mateMs = ClampClockMs(v);
                ++i;
            } else {
                // "go mate" without a number, or "go mate infinite", searches with no deadline.
                m_bMateInfinite = true;
                if (i + 1 < w.size() && w[i + 1] == "infinite") ++i;
            }
        }
    }
    m_Clock = clock;
    m_GoTime = m_LastInfo = Clock::now();
    m_bStopAsked = false;
    m_bResultPending = false;
    const int side = m_pRoot->m_nSide;
    for (int s = 0; s < 2; ++s) {
        // Each side's main time at the first clocked go after usinewgame is kept; StartSearch
        // takes the difference from it as time used.
        if (m_nInitialTime[s] < 0 && clock.m_bHasClock) m_nInitialTime[s] = clock.m_nTime[s];
    }

    if (mate) {
        m_Plan = {};
        // A mate search's deadline is at least 1 ms, 0 meaning none; "go mate 3000" gives a
        // deadline of 3000 ms and 3.0 engine seconds, and infinite gives an hour.
        m_Plan.m_nDeadlineMs = m_bMateInfinite ? 0 : std::max<int64_t>(mateMs, 1);
        m_eState = State::Mate;
        StartSearch(false, true, m_bMateInfinite ? 3600.0 : std::max<int64_t>(mateMs, 1) / 1000.0,
                    kLevelConfiguredSeconds);
        return;
    }
    // When CheckNyuugyoku holds for the root, "bestmove win" goes out without any search;
    // pondering and infinite go skip this, since their bestmove must wait for stop or ponderhit.
    if (!ponder && !clock.m_bInfinite && CheckNyuugyoku(*m_pRoot)) {
        m_Write("bestmove win");
        return;
    }
    // For infinite PlanTime returns an empty plan, so OnTick applies no deadline.
    m_Plan = PlanTime(clock, side, m_nNetworkDelay);
    if (clock.m_bInfinite) {
        m_eState = State::Infinite;
        StartSearch(false, false, 0, kLevelNoLimit);
        return;
    }
    if (ponder) {
        // The clock starts at ponderhit; until then search without a limit of its own.
        m_eState = State::Pondering;
        // With the configured-seconds level the pondering search gets no level limit, since this
        // move's clock starts only at ponderhit, where OnTick's deadline ends it; any other level
        // passes unchanged.
        StartSearch(true, false, 0, m_nLevel == kLevelConfiguredSeconds ? kLevelNoLimit : m_nLevel);
        return;
    }
    m_eState = State::Thinking;
    // Without a clock the engine gets kDefaultSeconds, and the plan has no deadline because
    // PlanTime returns an empty plan.
    const double seconds = clock.m_bHasClock ? m_Plan.m_dThinkSeconds : kDefaultSeconds;
    StartSearch(false, false, seconds, m_nLevel);
}

void CUsiSession::StartSearch(bool ponder, bool mateOnly, double seconds, int level) {
    CUsiThinkRequest request;
    request.m_pStart = m_pStart.get();
    request.m_pMoves = &m_Moves;
    request.m_nLevel = level;
    request.m_dSeconds = seconds;
    request.m_bPonder = ponder;
    request.m_bMateOnly = mateOnly;
    request.m_bBook = m_bUseBook;
    request.m_bRandom = m_bRandom;
    request.m_nTechniques = m_nTechniques;
    request.m_strStrategy = m_strStrategy;
    const int side = m_pRoot->m_nSide;
    for (int s = 0; s < 2; ++s) {
        // Slot 0 is the side to move and slot 1 its opponent; btime 600000 at the first go and
        // 540000 now gives 60 s for Black, and a clock that grew through increments counts as 0.
        const int who = s == 0 ? side : side ^ 1;
        const int64_t used = m_nInitialTime[who] >= 0 ? m_nInitialTime[who] - m_Clock.m_nTime[who] : 0;
        request.m_dConsumed[s] = std::max<int64_t>(0, used) / 1000.0;
    }
    m_Thinker.Start(request, [this](const CUsiThinkResult& r) { OnResult(r); });
}

int64_t CUsiSession::ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_GoTime).count();
}

void CUsiSession::OnTick() {
    // Once a stop is asked nothing more is done here: the answer comes through OnResult.
    if (!Thinking() || m_bStopAsked) return;
    const int64_t elapsed = ElapsedMs();
    if (m_eState == State::Thinking || m_eState == State::Mate) {
        // The engine keeps its own limit from its second iteration on; the front end guards the
        // clock itself, so that a long first iteration never loses the game on time.
        const bool timeManaged =
            m_eState == State::Thinking && m_nLevel == kLevelConfiguredSeconds && m_Clock.m_bHasClock;
        // The soft limit is twice the planned time, a 2.5 s plan stopping at 5000 ms; it applies
        // only with the configured-seconds level and a real clock.
        const int64_t soft = timeManaged ? static_cast<int64_t>(m_Plan.m_dThinkSeconds * 2000) : 0;
        // The hard deadline is measured from go or ponderhit; 0 means none.
        const bool late = m_Plan.m_nDeadlineMs > 0 && elapsed >= m_Plan.m_nDeadlineMs;
        if (late || (soft > 0 && elapsed >= soft)) {
            m_bStopAsked = true;
            m_Thinker.Stop();
            return;
        }
    }
    // The progress line uses the live status only when it holds an ordinary best move; its score
    // is never shown as a proven mate.
    if (Clock::now() - m_LastInfo >= std::chrono::milliseconds(kInfoIntervalMs)) {
        m_LastInfo = Clock::now();
        CUsiLive live;
        if (m_Thinker.Live(live) && live.m_Best.IsOrdinary()) {
            m_Write(Format("info depth %d score %s nodes %lld time %lld pv %s",
                           std::max(1, live.m_nIteration), ScoreText(live.m_nScore, false).c_str(),
                           static_cast<long long>(live.m_nNodes), static_cast<long long>(elapsed),
                           GetUsiMove(live.m_Best).c_str()));
        }
    }
}

void CUsiSession::CmdStop() {
    // A held-back result is written at once; otherwise the search is asked to stop and its answer
    // follows through OnResult.
    if (SendPendingResult()) return;
    if (!Thinking()) return;
    m_bStopAsked = true;
    m_Thinker.Stop();
}

void CUsiSession::CmdPonderHit() {
    if (m_eState != State::Pondering) return;
    // The move's clock restarts at ponderhit, and the Thinking state makes OnTick's deadline and
    // the next result apply.
    m_GoTime = Clock::now();
    m_eState = State::Thinking;
    // A pondering search that already finished answers now, and the thinker is not told of the
    // ponderhit.
    if (SendPendingResult()) return;
    m_Thinker.PonderHit();
    // The pondering search has no limit: the front end ends it when this move's time is used.
    m_Plan.m_nDeadlineMs =
        m_Plan.m_nDeadlineMs > 0
            ? std::min<int64_t>(m_Plan.m_nDeadlineMs, static_cast<int64_t>(m_Plan.m_dThinkSeconds * 1000))
            : 0;
}

bool CUsiSession::SendPendingResult() {
    if (!m_bResultPending) return false;
    m_bResultPending = false;
    m_eState = State::Idle;
    SendInfo(m_Pending);
    SendBestMove(m_Pending);
    return true;
}

void CUsiSession::OnResult(const CUsiThinkResult& result) {
    if (m_eState == State::Idle) return;  // answer of an abandoned search
    // A pondering or infinite search that ends by itself is held back; one ended by stop, or after
    // ponderhit changed the state, is answered.
    if ((m_eState == State::Pondering || m_eState == State::Infinite) && !m_bStopAsked) {
        m_Pending = result;  // USI: no bestmove before stop or ponderhit
        m_bResultPending = true;
        return;
    }
    const State state = m_eState;
    m_eState = State::Idle;
    if (state == State::Mate) {
        SendMateAnswer(result);
        return;
    }
    SendInfo(result);
    SendBestMove(result);
}

std::string CUsiSession::ScoreText(int score0, bool mate) const {
    // Scores arrive in side 0's view and are shown for the side to move: with side 1 to move, 120
    // becomes cp -120; 29999 or more, or any positive score of a proven mate, shows as "mate +".
    const int score = m_pRoot->m_nSide == 0 ? score0 : -score0;
    if (score >= 29999 || (mate && score > 0)) return "mate +";
    if (score <= -29999) return "mate -";
    return Format("cp %d", score);
}

void CUsiSession::SendInfo(const CUsiThinkResult& result) {
    if (!result.m_Best.IsOrdinary()) return;
    std::string pv;
    // The pv stops at the first move with no USI text or that is not ordinary; when nothing is
    // left, the best move alone is shown.
    for (const CSST& m : result.m_Line) {
        const std::string text = GetUsiMove(m);
        if (text.empty() || !m.IsOrdinary()) break;
        if (!pv.empty()) pv += ' ';
        pv += text;
    }
    if (pv.empty()) pv = GetUsiMove(result.m_Best);
    m_Write(Format("info depth %d score %s nodes %lld nps %lld time %lld pv %s",
                   std::max(1, result.m_nIteration), ScoreText(result.m_nScore, result.m_bMate).c_str(),
                   static_cast<long long>(result.m_nNodes), static_cast<long long>(result.m_nNps),
                   static_cast<long long>(ElapsedMs()), pv.c_str()));
}

CSST CUsiSession::LegalFallback() {
    CSSTList<600> moves;
    GenerateLegalMoves(*m_pRoot, moves);
    // The first generated legal move, or an invalid move when the root has none.
    return moves.Size() > 0 ? moves[0] : CSST::Invalid();
}

void CUsiSession::SendBestMove(const CUsiThinkResult& result) {
    // Any outcome other than a move is answered as resign.
    if (result.m_eOutcome != SearchOutcome::kMove) {
        m_Write("bestmove resign");
        return;
    }
    CSST best = result.m_Best;
    // Legality is checked on a copy of the root, which the ponder check then plays the sent move
    // on.
    auto scratch = std::make_unique<CBoard>(*m_pRoot);
    if (!best.IsOrdinary() || !IsLegalMove(*scratch, best)) {
        m_Write("info string the engine's move " + GetUsiMove(result.m_Best) +
                " is not legal here; playing a legal move");
        best = LegalFallback();
        if (!best.IsValid()) {
            m_Write("bestmove resign");
            return;
        }
    }
    std::string line = "bestmove " + GetUsiMove(best);
    // The ponder move is added only with USI_Ponder on and when the expected reply is legal after
    // the move actually sent, which may be the fallback.
    if (m_bPonderOption && result.m_Reply.IsOrdinary()) {
        scratch->Move(best);
        CSST reply = result.m_Reply;
        if (IsLegalMove(*scratch, reply)) {
            line += " ponder ";
            line += GetUsiMove(reply);
        }
    }
    m_Write(line);
}

void CUsiSession::SendMateAnswer(const CUsiThinkResult& result) {
    // A proven mate with a line lists its moves; a stopped search with a time limit reports
    // timeout; every other case, a stopped infinite mate search included, reports nomate.
    if (result.m_bMate && result.m_Line.Size() > 0) {
        std::string line = "checkmate";
        for (const CSST& m : result.m_Line) {
            line += ' ';
            line += GetUsiMove(m);
        }
        m_Write(line);
    } else if (result.m_bStopped && !m_bMateInfinite) {
        m_Write("checkmate timeout");
    } else {
        m_Write("checkmate nomate");
    }
}

}  // namespace marovan
