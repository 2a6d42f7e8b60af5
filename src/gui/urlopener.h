#pragma once
// Opening the project's web pages in the default browser. Only the fixed addresses below can be
// opened, so no text from a file or a peer ever reaches the browser.
namespace marovan {

enum class WebPage { Home, Diary };

inline constexpr const char* kHomePageAddress = "https://github.com/marovan/marovan";
inline constexpr const char* kDiaryPageAddress = "https://github.com/marovan/marovan/commits/main";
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
