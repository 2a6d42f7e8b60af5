#include "marovan/desktop.h"

#include <QGuiApplication>
#include <QScreen>

#include "gui/boardimages.h"

namespace marovan::desktop {

CDesktop::CDesktop(const std::filesystem::path& dataDir) {
    m_pSettings = std::make_unique<CSettings>(dataDir);
    TheInfoWindow().Create(m_pSettings->m_nOutputLevel, m_pSettings->m_bOutputFile, dataDir);
    m_pOutput = std::make_unique<COutputWindow>(TheInfoWindow());
    m_pGraph = std::make_unique<CDlgEvalGraph>(m_pSettings.get());
    auto* view = new CBoardView(CBoardImages::Load(dataDir, m_pSettings->m_strKomaImgFile));
    m_pFrame = std::make_unique<CMainFrame>(*m_pSettings, view, m_pOutput.get(), m_pGraph.get(), dataDir);
}

// The frame goes first: it writes its place into the settings when it closes.
CDesktop::~CDesktop() {
    m_pFrame.reset();
    m_pGraph.reset();
    m_pOutput.reset();
}

void CDesktop::Show() {
    m_pFrame->show();
    if (m_pSettings->m_bEvalGraphDisp) {
        // A graph kept over the main window (the first run puts it at 0,0) would hide the menus.
        const QRect frame = m_pFrame->frameGeometry();
        if (m_pGraph->frameGeometry().intersects(frame)) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->availableGeometry() : frame;
            const bool right = frame.right() + 1 + m_pGraph->width() <= area.right();
            m_pGraph->move(right ? QPoint(frame.right() + 1, frame.top())
                                 : QPoint(frame.left(), frame.bottom() + 1));
        }
        m_pGraph->show();
    }
    m_pFrame->UpdateCommands();
}

}  // namespace marovan::desktop
