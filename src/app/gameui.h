#pragma once
// What the game logic asks of the screen: message boxes, dialogs returning filled records, file
// choosers, the clipboard, and notices that something shown has changed. The desktop program
// implements it with Qt, the command line with the console, tests with a scripted fake.
#include <optional>
#include <string>
#include <vector>

#include "app/chatform.h"
#include "app/gameconditions.h"

namespace marovan {

class IGameUi {
public:
    virtual ~IGameUi() = default;

    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    // The result of a game outside a series.
    virtual void ShowGameResult(const std::string& text) = 0;
    // The new-game dialog filled from `current`; nullopt when cancelled.
    virtual std::optional<CGameConditions> AskNewGame(const CGameConditions& current,
                                                      bool libraryAvailable) = 0;
    // The game-name choice among the lines of waiting users; nullopt when cancelled.
    virtual std::optional<int> AskWaitingUser(const std::vector<std::string>&) { return std::nullopt; }
    // The login dialog of "TCP通信 LOGINのみ" filled from `current`; nullopt when cancelled. Without a
    // dialog the conditions are used as they are.
    virtual std::optional<CGameConditions> AskLogin(const CGameConditions& current) { return current; }
    // The chat window: the own user name (empty: chat unavailable; a name also shows the window) and
    // a line from the server.
    virtual void SetChatUser(const std::string&) {}
    virtual void AppendChat(const CChatText&) {}
    virtual std::optional<std::string> AskOpenPath() = 0;
    virtual std::optional<std::string> AskSavePath(const std::string& proposed) = 0;
    // False when the clipboard cannot be opened.
    virtual bool WriteClipboard(const std::string& text) = 0;
    // nullopt when the clipboard cannot be opened; "" when it holds no text.
    virtual std::optional<std::string> ReadClipboard() = 0;

    virtual void SetTitle(const std::string& title) = 0;
    // Board, hands, marker, pick, panel or status line changed: draw them again from the view.
    virtual void Redraw() = 0;
    // The move-list rows or the selected row changed.
    virtual void MoveListChanged() = 0;
    // The comment box text was set by the game.
    virtual void CommentBoxChanged() = 0;
    // The evaluation values changed.
    virtual void GraphChanged() = 0;
    // Volume 1..3 (0 is never asked for).
    virtual void PlayPieceSound(int volume) = 0;
    virtual void ShowOutputWindow() = 0;
};

}  // namespace marovan
