#pragma once
// The chat window without its window: the own user name that makes chat available, what 送信, WHO and
// LIST send, which server lines the window shows and in which colour, and where the window goes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/output.h"

namespace marovan {

struct CChatText {
    std::string m_Text;  // with its "\r\n"
    Rgb m_Colour;
};

// The chat window's part of a received line ("##[CHAT]", "##[LIST]", "##[WHO]" outside the list of
// waiting users); nullopt for any other line. `user` is the own login name.
std::optional<CChatText> ChatWindowLine(std::string_view line, std::string_view user, int networkState);

class CChatForm {
public:
    // Appends a text to the window.
    using Appender = std::function<void(const CChatText&)>;
    // Sends one protocol line (without "\n"); false when no connection in extended mode is up.
    using Sender = std::function<bool(const std::string& line)>;
    using LinkUp = std::function<bool()>;

    CChatForm(Appender append, LinkUp linkUp, Sender send);

    // The two lines the window starts with.
    void ShowStartLines();
    const std::string& UserName() const { return m_User; }
    // Empty: chat unavailable. A change is told in the window.
    void SetUserName(const std::string& name);
    // The edit and the three buttons.
    bool ControlsEnabled() const { return !m_User.empty(); }
    bool CanSend(const std::string& edit) const { return !edit.empty() && m_LinkUp(); }

    // 送信 with the edit's text; true when it was sent (the edit is emptied then).
    bool Send(const std::string& text);
    void Who();
    void List();

private:
    void SendCommand(const char* line, const char* unavailable);

    Appender m_Append;
    LinkUp m_LinkUp;
    Sender m_Send;
    std::string m_User;
};

struct CChatRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CChatRect&) const = default;
};
// Below the main window with its left edge and width, as high as the rest of the screen allows (at
// least 120), moved up when the screen ends first.
CChatRect ChatPlacement(const CChatRect& mainWindow, int screenHeight);

}  // namespace marovan
