// The two learning dialogs as a user drives them: their buttons reach the learning's logic, and
// closing tells the creator once.
#include "gui/dlglearn.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "eval/param.h"
#include "platform/infowindow.h"
#include "platform/uiqueue.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

void Click(QWidget& parent, const char* name) {
    auto* button = parent.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

class LearnDialogTest : public test::TempFolderTest {};

TEST_F(LearnDialogTest, SaveWritesTheSetsUnderNewNamesAndClosingTellsTheCreatorOnce) {
    CShogiParamManager params(m_dir);
    CManualUiQueue queue;
    int closed = 0;
    auto* dialog = new CDlgLearn(m_dir, params, queue, [&] { ++closed; });
    dialog->show();
    Click(*dialog, "save");
    for (const char* name : {"P0_", "P1_", "P2_", "PC_"})
        EXPECT_TRUE(std::filesystem::exists(CShogiParamManager::ParamPath(m_dir, name))) << name;
    COutputCapture out;
    Click(*dialog, "stop");
    EXPECT_TRUE(out.Contains("★学習停止\r\n"));
    Click(*dialog, "learn");  // the box goes to standard error on the offscreen platform
    Click(*dialog, "close");
    EXPECT_EQ(closed, 1);
}

TEST(GaDialogTest, StopAndCloseStopTheThinking) {
    int stops = 0, closed = 0;
    auto* dialog = new CDialogGA([&] { ++stops; }, [&] { ++closed; });
    dialog->show();
    Click(*dialog, "learn");
    EXPECT_EQ(stops, 0);
    Click(*dialog, "stop");
    EXPECT_EQ(stops, 1);
    Click(*dialog, "close");
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace marovan
