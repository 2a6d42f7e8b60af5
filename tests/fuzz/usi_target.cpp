// The USI session fed a whole command script, with an engine that answers at once: the session's own
// reading and state are under test, not the search.
#include <memory>
#include <string>

#include "board/legalmoves.h"
#include "fuzz/fuzztargets.h"
#include "search/searchlimits.h"
#include "usi/usisession.h"

namespace marovan::fuzz {

namespace {

// Plays the first legal move of the root; holds its promises to the session and checks the session's.
class CInstantThinker : public IUsiThinker {
public:
    bool Init(int, int) override {
        Require(!m_bThinking, "the engine is not set up again during a search");
        return true;
    }
    void Start(const CUsiThinkRequest& request, std::function<void(const CUsiThinkResult&)> done) override {
        Require(!m_bThinking, "a search starts only when none runs");
        Require(request.m_dSeconds >= 0 && request.m_dSeconds < 1e9, "the time asked for is sane");
        auto root = std::make_unique<CBoard>(*request.m_pStart);
        for (const CSST& m : *request.m_pMoves) {
            root->Move(m);
            root->CommitMoves();
        }
        CSSTList<600> moves;
        GenerateLegalMoves(*root, moves);
        m_Result = CUsiThinkResult{};
        if (moves.Size() > 0) {
            m_Result.m_Best = moves[0];
            m_Result.m_Line.Add(moves[0]);
        } else {
            m_Result.m_eOutcome = SearchOutcome::kNoMove;
        }
        m_Done = std::move(done);
        m_bThinking = true;
        // A fixed-time search ends on its own; pondering and infinite ones wait for the session.
        if (!request.m_bPonder && request.m_nLevel != kLevelNoLimit) Finish();
    }
    void PonderHit() override {}
    void Stop() override {
        if (m_bThinking) Finish();
    }
    void Abort() override {
        m_bThinking = false;
        m_Done = nullptr;
    }
    void SetIterationHandler(std::function<void(const CUsiThinkResult&)>) override {}
    bool Thinking() const override { return m_bThinking; }
    bool Live(CUsiLive& live) const override {
        live.m_Best = m_Result.m_Best;
        return m_bThinking;
    }

private:
    void Finish() {
        m_bThinking = false;
        auto done = std::move(m_Done);
        m_Done = nullptr;
        if (done) done(m_Result);
    }

    bool m_bThinking = false;
    CUsiThinkResult m_Result;
    std::function<void(const CUsiThinkResult&)> m_Done;
};

}  // namespace

void FuzzUsi(std::string_view bytes) {
    CInstantThinker thinker;
    CUsiSession session(thinker, [](const std::string&) {});
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t end = std::min(bytes.find('\n', i), bytes.size());
        if (!session.OnLine(bytes.substr(i, end - i))) break;
        session.OnTick();
        i = end + 1;
    }
}

}  // namespace marovan::fuzz
