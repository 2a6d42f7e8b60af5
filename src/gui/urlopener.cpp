#include "gui/urlopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace marovan {

const char* WebPageAddress(WebPage page) {
    return page == WebPage::Home ? kHomePageAddress : kDiaryPageAddress;
}

void CDesktopUrlOpener::Open(WebPage page) {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(WebPageAddress(page))));
}

}  // namespace marovan
