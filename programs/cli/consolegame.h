#pragma once
// The console as the screen of the game controller, for the subcommands that run it headless.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/gameui.h"
#include "app/linkprovider.h"
#include "app/marovanview.h"
#include "app/movelist.h"

namespace marovan::cli {

// Rows are printed as they come once a view is set; questions are answered yes; messages go to stderr.
class CConsoleGameUi : public IGameUi {
public:
    explicit CConsoleGameUi(const CGameConditions& conditions) : m_Conditions(conditions) {}
    void SetView(const CMarovanView* view) { m_pView = view; }

    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string&) override { return true; }
    void ShowGameResult(const std::string& text) override { std::printf("%s\n", text.c_str()); }
    std::optional<CGameConditions> AskNewGame(const CGameConditions&, bool) override { return m_Conditions; }
    std::optional<std::string> AskOpenPath() override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return std::nullopt; }
    bool WriteClipboard(const std::string&) override { return false; }
    std::optional<std::string> ReadClipboard() override { return std::nullopt; }
    void SetTitle(const std::string&) override {}
    void Redraw() override {}
    void MoveListChanged() override {
        if (m_pView == nullptr) return;
        const auto& rows = m_pView->MoveListRows();
        if (rows.size() < m_nPrinted) m_nPrinted = rows.size();  // taken back
        for (; m_nPrinted < rows.size(); ++m_nPrinted) {
            if (m_nPrinted > 0) std::printf("%s\n", RowText(rows[m_nPrinted]).c_str());
        }
        std::fflush(stdout);
    }
    void CommentBoxChanged() override {}
    void GraphChanged() override {}
    void PlayPieceSound(int) override {}
    void ShowOutputWindow() override {}

private:
    CGameConditions m_Conditions;
    const CMarovanView* m_pView = nullptr;
    size_t m_nPrinted = 1;
};

}  // namespace marovan::cli
