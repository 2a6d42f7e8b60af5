// Start-up and shutdown of the desktop program: the order of the owned parts, the start-up log, a
// start without data files, and a record named on the command line.
#include "gui/marovanapp.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <cstdio>

#include "gui/boardview.h"
#include "gui/childprocess.h"
#include "gui/qtapp.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

class MarovanAppTest : public test::TempFolderTest {
protected:
    // Runs marovan with the arguments (under `timeout`, so that a waiting box fails the test); its exit
    // code, standard error in `errors`.
    int Marovan(std::vector<std::string> args, std::string& errors) {
        args.insert(args.begin(), {"timeout", "120", MAROVAN_PROGRAM});
        const fs::path log = m_dir / "stderr.txt";
        FILE* err = std::fopen(log.c_str(), "wb");
        const int code = test::RunToEnd(std::move(args), -1, fileno(err));
        std::fclose(err);
        errors = test::ReadBytes(log);
        return code;
    }
    fs::path CopyOfData() {
        const fs::path data = m_dir / "Data";
        fs::copy(test::BuildData(), data, fs::copy_options::recursive);
        return data;
    }
};

TEST_F(MarovanAppTest, PartsAreMadeInStartUpOrderAndDestroyedInShutdownOrder) {
    std::vector<std::string> events;
    {
        CMarovanApp app(CopyOfData(), [&](const std::string& e) { events.push_back(e); });
        // Start-up: the tree window with the output window, the chat window with the graph.
        EXPECT_EQ(events,
                  (std::vector<std::string>{"+settings", "+output window", "+tree window", "+search context",
                                            "+thinking controller", "+graph window", "+chat window",
                                            "+document", "+main window"}));
        events.clear();
    }
    // Shutdown: the engine, then the side windows, the output window (the log closes) and the settings.
    EXPECT_EQ(events, (std::vector<std::string>{"-main window", "-document", "-thinking controller",
                                                "-search context", "-chat window", "-graph window",
                                                "-output window", "-tree window", "-settings"}));
}

TEST_F(MarovanAppTest, QuitAfterStartLogsTheStartUpLinesInOrder) {
    const fs::path data = CopyOfData();
    test::WriteBytes(data / "Marovan.ini",
                     "[SETTING]\r\nOUTPUT_LEVEL=9\r\nOUTPUT_FILE=YES\r\nTHREAD_NUM=99\r\n");
    const fs::path record = m_dir / "game.kif";
    test::WriteBytes(
        record, "手合割：平手\r\n手数----指手---------消費時間--\r\n   1 ７六歩(77)   ( 0:00/00:00:00)\r\n");
    std::string errors;
    ASSERT_EQ(Marovan({"--data", data.string(), "--quit-after-start", record.string()}, errors), 0) << errors;
    std::string log;
    ASSERT_TRUE(Cp932ToUtf8(test::ReadBytes(data / "Marovan.log"), log));
    size_t at = 0;
    for (const char* line : {"Marovan Ver.3.6.0\r\n", "--- 64bit版 ---\r\n",
                             "起動日時 : ", "実行ファイル名 [" MAROVAN_PROGRAM "]\r\n", "■ファイル構成の検査",
                             "■ディレクトリのチェック [", "■ディレクトリのチェック [",
                             "CPU数:", "指定探索スレッド数：8  実行探索スレッド数：",
                             "CPUクロック:", "dpi_x:", "コマンドラインオプション:["}) {
        const size_t next = log.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << " after " << at << " in\n" << log;
        at = next + 1;
    }
    EXPECT_NE(log.find("  Form.dat  "), std::string::npos);  // the data folder's listing
}

TEST_F(MarovanAppTest, AnEmptyDataFolderStartsAndEndsWithErrorsAndNoWaitingBox) {
    fs::create_directory(m_dir / "Empty");
    std::string errors;
    EXPECT_EQ(Marovan({"--data", (m_dir / "Empty").string(), "--quit-after-start"}, errors), 0) << errors;
    EXPECT_NE(errors.find("Form.dat"), std::string::npos) << errors;
}

TEST_F(MarovanAppTest, ARecordOnTheCommandLineShowsItsStartPositionMovesAndTitle) {
    const fs::path record = m_dir / "香落ち.kif";
    test::WriteBytes(record, Utf8ToCp932("手合割：香落ち\r\n下手：花子\r\n上手：太郎\r\n"
                                         "手数----指手---------消費時間--\r\n"
                                         "   1 ３四歩(33)   ( 0:00/00:00:00)\r\n"
                                         "   2 ７六歩(77)   ( 0:00/00:00:00)\r\n"));
    CMarovanApp app(CopyOfData());
    app.Show();
    ASSERT_TRUE(app.OpenRecord(record.string()));
    const CBoardView& view = *app.Frame().View();
    // The start position: 上手's lance on 1一 is gone, the one on 9一 stands; no move made yet.
    EXPECT_EQ(view.State().m_nCell[0][8], kEmpty);
    EXPECT_NE(view.State().m_nCell[0][0], kEmpty);
    EXPECT_EQ(view.State().m_strPanel[0], "下手：花子");
    EXPECT_EQ(view.State().m_strPanel[2], "上手：太郎");
    const QListWidget* list = const_cast<CBoardView&>(view).MoveList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_NE(list->item(1)->text().toStdString().find("△３４歩(33)"), std::string::npos)
        << list->item(1)->text().toStdString();
    EXPECT_EQ(app.Frame().windowTitle().toStdString(), MainTitle());
}

}  // namespace
}  // namespace marovan
