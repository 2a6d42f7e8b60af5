// marovan: the desktop program.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/userfolders.h"
#include "gui/datagenerator.h"
#include "gui/marovanapp.h"
#include "gui/qtjapanese.h"
#include "marovan/options.h"
#include "marovan/screenshot.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/nocoredump.h"

using namespace marovan;
using namespace marovan::desktop;

// Returns 2 on a bad command line with the usage text after the error, 1 when data generation, the
// position or the screenshot fails, 0 when a batch mode succeeds, and otherwise the event loop's
// result.
int main(int argc, char** argv) {
    // The network password read from the keyring lives in this process.
    KeepSecretsOutOfCoreDumps();
    COptions options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "marovan: %s\n%s", error.c_str(), Usage());
        return 2;
    }
    // Drawing data and screenshots need no display.
    if (options.m_Mode != COptions::Mode::kWindow && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    LoadQtJapanese(app);
    if (options.m_Mode == COptions::Mode::kGenerateData) {
        if (!GenerateData(options.m_strTarget, error)) {
            std::fprintf(stderr, "marovan: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // Command-line mode is turned on before CMarovanApp is made, so it is already in force while
    // the program's objects are built.
    if (options.m_Mode == COptions::Mode::kScreenshot) TheInfoWindow().SetCommandLineMode(true);
    const std::filesystem::path dataDir = DataFolder(options.m_strDataDir);
    CMarovanApp marovan(dataDir, {}, UserFolders(dataDir, CXdgFolders::FromEnvironment()));
    if (options.m_Mode == COptions::Mode::kScreenshot) {
        // The position is loaded and the frame shown before SaveScreenshot, which draws the window
        // as it is shown.
        if (!marovan.ShowPosition(options.m_strSfen, options.m_moves, options.m_bFlip)) return 1;
        marovan.Frame().show();
        if (!SaveScreenshot(marovan.Frame(), options.m_strTarget, options.m_strQuestion, error)) {
            std::fprintf(stderr, "marovan: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    marovan.Show();
    if (!options.m_strRecordFile.empty()) marovan.OpenRecord(options.m_strRecordFile);
    // --quit-after-start handles the events queued while starting up once, then returns without
    // entering the event loop.
    if (options.m_bQuitAfterStart) {
        QApplication::processEvents();
        return 0;
    }
    return app.exec();
}
