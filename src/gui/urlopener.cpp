#include "gui/urlopener.h"

#include <QDesktopServices>
#include <QUrl>
#include <string>

#include "gui/messagebox.h"
#include "platform/output.h"

namespace marovan {

const char* WebPageAddress(WebPage page) {
    return page == WebPage::Home ? kHomePageAddress : kDiaryPageAddress;
}

void CDesktopUrlOpener::Open(WebPage page) {
    if (QDesktopServices::openUrl(QUrl(QString::fromUtf8(WebPageAddress(page))))) return;
    // No browser: the address is at least there to copy.
    const std::string text = std::string("ブラウザを開けませんでした。\r\n") + WebPageAddress(page);
    OutputError(text + "\r\n");
    ShowMessageBox(nullptr, "Marovan", text, true);
}

}  // namespace marovan
