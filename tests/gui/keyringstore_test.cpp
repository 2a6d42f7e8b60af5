// The keyring store where no keyring answers: a clear message, no hang, and the password never in
// the settings file.
#include "gui/keyringstore.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "app/settings.h"
#include "platform/infowindow.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

using namespace std::chrono_literals;

// Fixture whose tests get their own temporary folder. The socket made by SilentSessionBus lives
// there, and TearDown closes that socket before the base class's own teardown runs.
class KeyringStoreTest : public test::TempFolderTest {
protected:
    void TearDown() override {
        // m_nListener stays -1 unless SilentSessionBus opened a socket, so tests that never call
        // it close nothing.
        if (m_nListener >= 0) close(m_nListener);
        test::TempFolderTest::TearDown();
    }
    // A session bus that takes the connection and never says a word: the keyring call would wait for
    // the bus's own time-out.
    void SilentSessionBus() {
        // The socket file lives in the test's own temporary folder, so each test binds a fresh
        // path.
        const std::string path = (m_dir / "bus").string();
        m_nListener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zero-filled and copy() adds no terminator, so the strict less-than keeps
        // at least one zero byte after the path in sun_path.
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(m_nListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // With a backlog the kernel completes incoming connections without any accept(). The
        // client's connect succeeds and then waits for a reply that never comes.
        ASSERT_EQ(listen(m_nListener, 4), 0);
        // Overwrite flag 1 replaces any real session bus address, so the store's D-Bus client
        // reaches only this silent socket.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    }
    int m_nListener = -1;
};

// The store is given a 500 ms time-out. The failed Write must come back well under 5 s, mark the
// store unavailable and print the message. Read must then fail in under 100 ms, which shows the
// bus is not tried again.
TEST_F(KeyringStoreTest, ASilentBusGivesUpWithinTheTimeOutAndIsNotAskedAgain) {
    SilentSessionBus();
    COutputCapture output;
    CKeyringSecretStore store(500ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.Write("Marovan/TCP_PASSWORD", "pw"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(store.IsAvailable());
    EXPECT_TRUE(output.Contains("キーリングを利用できません"));
    std::string secret;
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.Read("Marovan/TCP_PASSWORD", secret));
    EXPECT_LT(std::chrono::steady_clock::now() - again, 100ms);
}

TEST_F(KeyringStoreTest, WithoutAKeyringTheSettingsKeepNoPasswordAndSaySo) {
    // No socket exists at this path, so connecting to the bus fails at once rather than timing
    // out.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_dir / "no-bus").string()).c_str(), 1);
    COutputCapture output;
    CKeyringSecretStore store(2s);
    CSettings settings(m_dir, &store);
    settings.m_strTcpPassword = "secret";
    settings.m_bTcpKeepPasswd = true;
    EXPECT_TRUE(settings.WriteNetwork());
    EXPECT_TRUE(output.Contains("パスワードは記憶しません")) << output.Text();
    const std::string file = test::ReadBytes(m_dir / CSettings::kFileName);
    // The settings file uses CRLF line ends. The key is still written but with an empty value, and
    // the password text appears nowhere in the file.
    EXPECT_NE(file.find("TCP_PASSWORD=\r\n"), std::string::npos);
    EXPECT_EQ(file.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace marovan
