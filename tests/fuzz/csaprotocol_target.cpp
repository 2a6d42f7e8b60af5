// Lines received over a network connection, in every state of the CSA protocol, and the chat window's
// part of them.
#include <string>

#include "app/chatform.h"
#include "app/csaprotocol.h"
#include "fuzz/fuzztargets.h"
#include "platform/text.h"

namespace marovan::fuzz {

void FuzzCsaProtocol(std::string_view bytes) {
    if (bytes.size() < 2) return;
    // The first byte picks the state, the second the game around it; the rest are the lines.
    CCsaSession session;
    session.m_nState = static_cast<unsigned char>(bytes[0]) % (csa::kGame + 1);
    const unsigned flags = static_cast<unsigned char>(bytes[1]);
    CCsaContext context;
    context.m_User = "marovan";
    context.m_Password = "secret";
    context.m_nTcpMode = flags & 1;
    context.m_bGameRunning = (flags & 2) != 0;
    constexpr PlayerKind kKinds[] = {PlayerKind::Human, PlayerKind::Engine, PlayerKind::TcpServer,
                                     PlayerKind::TcpClient};
    context.m_nPlayer[0] = kKinds[(flags >> 2) & 3];
    context.m_nPlayer[1] = kKinds[(flags >> 4) & 3];
    bytes.remove_prefix(2);
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        if (const auto chat = ChatWindowLine(line, context.m_User, session.m_nState)) {
            Require(IsValidUtf8(chat->m_Text), "the chat window gets UTF-8 only");
            Require(chat->m_Text.find('\n') == chat->m_Text.size() - 1, "a server line is one chat line");
        }
        ReadCsaLine(session, context, line);
        Require(session.m_nState >= csa::kIdle && session.m_nState <= csa::kGame,
                "the state stays a known one");
        Require(session.m_WaitingUsers.size() <= csa::kMaxWaitingUsers,
                "the waiting-user list stays bounded");
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
}

}  // namespace marovan::fuzz
