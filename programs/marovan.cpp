// marovan: the desktop program.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/datagenerator.h"
#include "marovan/desktop.h"
#include "marovan/options.h"
#include "marovan/screenshot.h"
#include "marovan/startposition.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"

using namespace marovan;
using namespace marovan::desktop;

int main(int argc, char** argv) {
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
    if (options.m_Mode == COptions::Mode::kGenerateData) {
        if (!GenerateData(options.m_strTarget, error)) {
            std::fprintf(stderr, "marovan: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (options.m_Mode == COptions::Mode::kScreenshot) TheInfoWindow().SetCommandLineMode(true);
    CDesktop desktop(DataFolder(options.m_strDataDir));
    CBoardViewState state;
    std::vector<std::string> rows;
    if (!BuildViewState(options.m_strSfen, options.m_moves, options.m_bFlip, state, rows)) return 1;
    desktop.View()->SetState(state);
    desktop.View()->SetMoveRows(rows);
    desktop.View()->SelectMoveRow(static_cast<int>(rows.size()) - 1);
    if (options.m_Mode == COptions::Mode::kScreenshot) {
        desktop.m_pFrame->show();
        if (!SaveScreenshot(desktop, options.m_strTarget, options.m_strQuestion, error)) {
            std::fprintf(stderr, "marovan: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    desktop.Show();
    if (!options.m_strRecordFile.empty())
        Output("コマンドラインオプション:[" + options.m_strRecordFile + "]\r\n");
    return app.exec();
}
