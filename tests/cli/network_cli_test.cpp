// marovan-cli game through the network, two processes on 127.0.0.1: a direct-match series, one side
// listening with a password.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "cli/main_line.h"
#include "records/recordfile.h"
#include "support/cli_run.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class NetworkCli : public TempFolderTest {};

// The record files of a folder, in the order of their game numbers.
std::vector<std::filesystem::path> Records(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The result word a series record carries in its name: 勝, 負 or 分.
std::string ResultWord(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return name.substr(name.rfind('_') + 1, name.size() - name.rfind('_') - 1 - 4);
}

TEST_F(NetworkCli, ADirectMatchSeriesSwapsSidesAndBothRecordTheSameGames) {
    WriteBytes(m_dir / "pw", "open sesame\n");
    const int port = FreeLoopbackPort();
    const std::string pw = " --password-file '" + (m_dir / "pw").string() + "'";
    CliRun listener;
    std::thread server([&] {
        listener = RunCli("game --black 1 --white net --listen 127.0.0.1:" + std::to_string(port) + pw +
                          " --series 4 --kif-dir '" + (m_dir / "listener").string() + "'");
    });
    const CliRun client = RunCli("game --black net --white 3 --connect 127.0.0.1:" + std::to_string(port) +
                                 " --direct --user visitor" + pw + " --series 4 --kif-dir '" +
                                 (m_dir / "client").string() + "'");
    if (client.status != 0) {
        // A listener that never saw the client would wait for ever: a connection that closes ends it.
        CLoopbackConnection poke;
        poke.Connect(port);
    }
    server.join();
    ASSERT_EQ(client.status, 0) << client.err;
    ASSERT_EQ(listener.status, 0) << listener.err;
    EXPECT_EQ(client.err.find("open sesame"), std::string::npos);
    EXPECT_EQ(listener.err.find("open sesame"), std::string::npos);

    const auto ours = Records(m_dir / "listener"), theirs = Records(m_dir / "client");
    ASSERT_EQ(ours.size(), 4u);
    ASSERT_EQ(theirs.size(), 4u);
    const std::map<std::string, std::string> opposite = {{"勝", "負"}, {"負", "勝"}, {"分", "分"}};
    for (size_t i = 0; i < 4; ++i) {
        auto a = NewGameRecord(), b = NewGameRecord();
        ASSERT_TRUE(ReadRecordFile(ours[i], *a)) << ours[i];
        ASSERT_TRUE(ReadRecordFile(theirs[i], *b)) << theirs[i];
        EXPECT_FALSE(MainLine(*a).empty());
        EXPECT_EQ(MainLine(*a), MainLine(*b)) << "game " << i + 1;
        EXPECT_EQ(opposite.at(ResultWord(ours[i])), ResultWord(theirs[i])) << ours[i] << " " << theirs[i];
        // The listener's engine plays Black in the first game and the sides change after every game.
        const bool listenerBlack = i % 2 == 0;
        EXPECT_EQ(a->m_SenteName.rfind("TCP_S/", 0) == 0, !listenerBlack) << a->m_SenteName;
        EXPECT_EQ(b->m_GoteName.rfind("TCP_C/", 0) == 0, !listenerBlack) << b->m_GoteName;
    }
}

}  // namespace
}  // namespace marovan::test
