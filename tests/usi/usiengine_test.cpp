#include "usi/usiengine.h"

#include <gtest/gtest.h>

#include "platform/datafolder.h"
#include "platform/uiqueue.h"

namespace marovan {
namespace {

// The engine seeds its noise as the desktop program does: a fixed seed would repeat every game.
TEST(UsiEngine, SeedsTheSharedRandomGenerator) {
    CManualUiQueue queue;
    CUsiEngine engine(queue, DataFolder(""));
    ASSERT_TRUE(engine.Init(16, 1));
    EXPECT_NE(engine.RandomState(), 1u);  // the generator's unseeded state
}

}  // namespace
}  // namespace marovan
