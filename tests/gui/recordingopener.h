#pragma once
// A URL opener that records the pages asked for instead of starting a browser.
#include <vector>

#include "gui/urlopener.h"

namespace marovan::test {

class CRecordingOpener : public IUrlOpener {
public:
    void Open(WebPage page) override { m_Pages.push_back(page); }
    std::vector<WebPage> m_Pages;
};

}  // namespace marovan::test
