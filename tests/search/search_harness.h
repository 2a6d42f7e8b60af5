#pragma once
// A search context for tests: small tables, a root position from SFEN and USI moves, one worker,
// and searches run on a thread with the search's stack.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "search/search.h"

namespace marovan::test {

class SearchHarness {
public:
    // Tables of the smallest budget; `withParams` loads the evaluation parameters from the build's
    // Data folder.
    explicit SearchHarness(bool withParams = false);
    ~SearchHarness();

    // Sets the root and prepares the tables as a search start does. False when the position or a
    // move is refused.
    bool SetPosition(const std::string& sfen, const std::vector<std::string>& moves = {});
    // Runs `body` on a thread with the search's stack after resetting the control's clock; with
    // `measure` the stack it used is noted (StackUsed).
    void Run(const std::function<void()>& body, bool measure = false);

    CSearch& Search() { return *m_pSearch; }
    CSearchControl& Control() { return m_Control; }
    CSearchData& Data() { return *m_pData; }
    CSearchWorker& Worker() { return m_Worker; }
    CBoard& Board() { return m_pData->m_Board; }
    size_t StackUsed() const { return m_nStackUsed; }

private:
    std::unique_ptr<class CShogiParamManager> m_pParams;
    std::unique_ptr<CSearch> m_pSearch;
    CSearchControl m_Control;
    std::unique_ptr<CSearchData> m_pData;
    CSearchWorker m_Worker;
    size_t m_nStackUsed = 0;
};

// A fixture whose tests share one harness, built once for the suite (the tables are large to set up).
template <bool kWithParams>
class SharedHarnessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pHarness = new SearchHarness(kWithParams); }
    static void TearDownTestSuite() {
        delete s_pHarness;
        s_pHarness = nullptr;
    }
    static SearchHarness& h() { return *s_pHarness; }

private:
    static inline SearchHarness* s_pHarness = nullptr;
};

// Every move of the line is legal by the complete rules, and after the last one the side to move
// is in check with no legal reply.
::testing::AssertionResult LineEndsInMate(const CBoard& root, const std::vector<CSST>& line);

// The mate tables prove that `first`, played on `root`, mates: after it and after every attacker
// move taken from the attack table, the defender is in check and every legal reply (by the complete
// rules) leads to a position whose attack cell proves a mate with a legal move, down to positions
// without any reply.
// `longest`, when given, receives the longest line of the proof in plies (the defender choosing the
// longest resistance against the stored attacks).
::testing::AssertionResult TablesProveMate(CSearch& search, const CBoard& root, const CSST& first,
                                           int* longest = nullptr);

}  // namespace marovan::test
