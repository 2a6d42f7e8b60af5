#pragma once
// Opening the project's web pages in the default browser. Only the two fixed addresses can be
// opened (makerinfo.h), so no text from a file or a peer ever reaches the browser.
#include "app/makerinfo.h"

namespace marovan {

enum class WebPage { Home, Diary };

const char* WebPageAddress(WebPage page);

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual void Open(WebPage page) = 0;
};

// The desktop's default browser.
class CDesktopUrlOpener final : public IUrlOpener {
public:
    void Open(WebPage page) override;
};

}  // namespace marovan
