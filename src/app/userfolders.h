#pragma once
// The user's folders of the desktop: settings in the configuration folder, the log in the state
// folder, the shipped data beside the program. A settings file left beside the program by an older
// version is still the one read and written.
#include <filesystem>

namespace marovan {

// $XDG_DATA_HOME, $XDG_CONFIG_HOME and $XDG_STATE_HOME, or their defaults under $HOME.
struct CXdgFolders {
    std::filesystem::path m_DataHome;
    std::filesystem::path m_ConfigHome;
    std::filesystem::path m_StateHome;
    static CXdgFolders FromEnvironment();
};

struct CUserFolders {
    std::filesystem::path m_Settings;  // holds Marovan.ini
    std::filesystem::path m_Log;       // holds Marovan.log
};

// The folders for a program whose shipped data is `dataDir`: dataDir itself when it holds a
// Marovan.ini, else ~/.config/Marovan and ~/.local/state/Marovan (created here; a folder that cannot
// be made is reported and the data folder stands in).
CUserFolders UserFolders(const std::filesystem::path& dataDir, const CXdgFolders& xdg);

}  // namespace marovan
