// The save command: the name the file gets, and characters that CP932 cannot hold told to the user
// with UTF-8 offered instead.
#include <gtest/gtest.h>

#include "app/game_harness.h"
#include "records/recordfile.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class RecordSave : public TempFolderTest {};

TEST_F(RecordSave, ANameWithoutExtensionIsSavedAsKifAndOpensAgain) {
    GameHarness h;
    h.ui.m_SavePath = (m_dir / "game").string();
    h.view->SaveRecord();
    EXPECT_FALSE(std::filesystem::exists(m_dir / "game"));
    h.ui.m_OpenPath = (m_dir / "game.kif").string();
    h.view->OpenRecord();
    EXPECT_TRUE(h.ui.m_Messages.empty()) << h.ui.m_Messages.front();
    EXPECT_TRUE(h.ui.m_Questions.empty());
    // The file dialog asked about "game", not "game.kif": the user is asked before it is replaced.
    WriteBytes(m_dir / "game.kif", "kept");
    h.ui.m_Answers = {false};
    h.view->SaveRecord();
    ASSERT_EQ(h.ui.m_Questions.size(), 1u);
    EXPECT_NE(h.ui.m_Questions[0].find("game.kif は既に存在します"), std::string::npos);
    EXPECT_EQ(ReadBytes(m_dir / "game.kif"), "kept");
}

TEST_F(RecordSave, CharactersOutsideCp932AreToldAndUtf8IsOffered) {
    struct Case {
        const char* typed;
        bool takeUtf8;
        const char* written;  // the file that appears
        bool asked;           // a question (else a message) told the user
    } cases[] = {
        {"a.kif", true, "a.kifu", true},  {"b", false, "b.kif", true},        {"c.ki2", true, "c.ki2u", true},
        {"d.csa", false, "d.csa", false}, {"e.kifu", false, "e.kifu", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GameHarness h;
        h.doc.m_Cond.m_Name[0] = "𠮷田";  // not in CP932
        h.ui.m_SavePath = (m_dir / c.typed).string();
        h.ui.m_Answers = {c.takeUtf8};
        h.view->SaveRecord();
        ASSERT_TRUE(std::filesystem::exists(m_dir / c.written));
        const bool told = !h.ui.m_Questions.empty() || !h.ui.m_Messages.empty();
        EXPECT_EQ(told, std::string(c.typed).back() != 'u');
        EXPECT_EQ(h.ui.m_Questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(h.ui.m_Questions[0].find("UTF-8"), std::string::npos);
        }
        auto rec = NewGameRecord();
        ASSERT_TRUE(ReadRecordFile(m_dir / c.written, *rec));
        EXPECT_EQ(rec->m_SenteName == "𠮷田", std::string(c.written).back() == 'u') << rec->m_SenteName;
    }
}

}  // namespace
}  // namespace marovan::test
