#include "app/chatform.h"

#include <algorithm>

#include "platform/text.h"

namespace marovan {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

constexpr int kNetworkWhoList = 6;

}  // namespace

std::optional<CChatText> ChatWindowLine(std::string_view line, std::string_view user, int networkState) {
    if (StartsWith(line, "##[CHAT]")) {
        // "##[CHAT][name] text": our own lines are the ones whose name is ours.
        const std::string_view text = TrimRight(line.substr(8));
        if (!IsValidUtf8(text)) return std::nullopt;
        const bool own = !user.empty() && text.size() > 1 && StartsWith(text.substr(1), user);
        return CChatText{std::string(text) + "\r\n", own ? colour::kPurple : colour::kBlack};
    }
    if (!IsValidUtf8(line)) return std::nullopt;
    if (StartsWith(line, "##[LIST]")) return CChatText{std::string(line) + "\r\n", colour::kDarkGreen};
    if (StartsWith(line, "##[WHO]") && networkState != kNetworkWhoList)
        return CChatText{std::string(line) + "\r\n", colour::kTeal};
    return std::nullopt;
}

CChatForm::CChatForm(Appender append, LinkUp linkUp, Sender send)
    : m_Append(std::move(append)), m_LinkUp(std::move(linkUp)), m_Send(std::move(send)) {}

void CChatForm::ShowStartLines() {
    m_Append({"TCP通信（拡張モード）でサーバへ接続中のみ使用できます。（現在は利用できません）\r\n",
              colour::kNavy});
    m_Append({"%で始まる文字列はそのまま送信します。\r\n", colour::kNavy});
}

void CChatForm::SetUserName(const std::string& name) {
    if (m_User.empty() && !name.empty()) m_Append({"チャットが利用可能です\r\n", colour::kNavy});
    if (!m_User.empty() && name.empty()) m_Append({"チャットは利用できません\r\n", colour::kNavy});
    m_User = name;
}

bool CChatForm::Send(const std::string& text) {
    // One edit line is one protocol line: a line break would smuggle in a second.
    if (!CanSend(text) || text.find_first_of("\r\n") != std::string::npos) return false;
    // A "%" text is a protocol line of the user's own.
    if (text[0] == '%') return m_Send(text);
    // Chat travels as UTF-8, which is what the program holds; a text that is not is refused here.
    if (!IsValidUtf8(text)) {
        OutputError("チャット送信文字列のUTF8変換に失敗しました\r\n" + text);
        return false;
    }
    return m_Send("%%CHAT " + text);
}

void CChatForm::SendCommand(const char* line, const char* unavailable) {
    if (!m_LinkUp() || !m_Send(line)) m_Append({unavailable, colour::kBlack});
}

void CChatForm::Who() { SendCommand("%%WHO", "現在WHOコマンドは使用できません\r\n"); }
void CChatForm::List() { SendCommand("%%LIST", "現在LISTコマンドは使用できません\r\n"); }

CChatRect ChatPlacement(const CChatRect& main, int screenHeight) {
    CChatRect r;
    r.x = main.x;
    r.w = main.w;
    r.h = std::max(screenHeight - main.h - 8, 120);
    r.y = main.y + main.h;
    if (r.y + r.h > screenHeight) r.y = screenHeight - r.h - 8;
    return r;
}

}  // namespace marovan
