/*
 * Chooses where settings and the log live. The choice is either the XDG folders from the
 * environment, or the program's data folder when that folder already holds the settings file or no
 * absolute user folder is known. A failing folder creation is reported, and the data folder is
 * used instead.
 */
#include "app/userfolders.h"

#include <cstdlib>
#include <system_error>

#include "app/settings.h"
#include "platform/output.h"

namespace marovan {

namespace fs = std::filesystem;

namespace {

fs::path EnvFolder(const char* name, const char* fallbackUnderHome) {
    const char* value = std::getenv(name);
    // XDG folders given as relative paths are ignored, as the desktop does.
    if (value != nullptr && *value == '/') return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return {};  // no home: nowhere of the user's
    return fs::path(home) / fallbackUnderHome;
}

// Returns the fallback only when the folder cannot be created; a folder that already exists
// succeeds.
fs::path MadeOr(const fs::path& folder, const fs::path& fallback) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) return folder;
    OutputError("フォルダを作成できません [" + folder.string() + "] " + ec.message() + "\r\n");
    return fallback;
}

}  // namespace

CXdgFolders CXdgFolders::FromEnvironment() {
    return {EnvFolder("XDG_DATA_HOME", ".local/share"), EnvFolder("XDG_CONFIG_HOME", ".config"),
            EnvFolder("XDG_STATE_HOME", ".local/state")};
}

CUserFolders UserFolders(const fs::path& dataDir, const CXdgFolders& xdg) {
    std::error_code ec;
    // An empty config or state home means neither its XDG variable nor HOME gave an absolute path.
    if (fs::exists(dataDir / CSettings::kFileName, ec) || xdg.m_ConfigHome.empty() || xdg.m_StateHome.empty())
        return {dataDir, dataDir};
    return {MadeOr(xdg.m_ConfigHome / "Marovan", dataDir), MadeOr(xdg.m_StateHome / "Marovan", dataDir)};
}

}  // namespace marovan
