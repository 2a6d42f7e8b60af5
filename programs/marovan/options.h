#pragma once
// The desktop program's command line.
#include <string>
#include <vector>

namespace marovan::desktop {

struct COptions {
    enum class Mode { kWindow, kGenerateData, kScreenshot };
    Mode m_Mode = Mode::kWindow;
    std::string m_strDataDir;          // --data DIR
    std::string m_strTarget;           // --generate-data DIR, --screenshot FILE
    std::string m_strSfen;             // --sfen SFEN
    std::vector<std::string> m_moves;  // --moves M ... (USI moves)
    bool m_bFlip = false;              // --flip
    std::string m_strQuestion;         // --question TEXT: a Yes/No box over the window
    std::string m_strRecordFile;       // a record file to open
    bool m_bQuitAfterStart = false;    // --quit-after-start: start fully, then shut down
};

// False with `error` set on a bad command line.
bool ParseOptions(const std::vector<std::string>& args, COptions& options, std::string& error);
const char* Usage();

}  // namespace marovan::desktop
