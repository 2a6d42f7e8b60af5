#pragma once
// A line transport to the other player: a serial port, a network peer, the external thinking library.
// The game sends lines through it; the lines it receives reach the user-interface thread through the
// UI queue, where the handler runs.
#include <functional>
#include <string>
#include <string_view>

namespace marovan {

class ILineLink {
public:
    // line: without its line end. value: the evaluation that comes with a line of the thinking
    // library; 0 from the other transports.
    using LineHandler = std::function<void(const std::string& line, int value)>;

    virtual ~ILineLink() = default;
    // Called on the UI thread before any line is delivered.
    virtual void SetLineHandler(LineHandler handler) = 0;
    // Called on the UI thread when the link ends by itself (the peer closed it, it broke, it could
    // not be made), after the lines received before; never after Close. Links that cannot break
    // ignore it.
    virtual void SetLostHandler(std::function<void()>) {}
    // Sends one line; the link adds the line end. False when it could not be sent.
    virtual bool SendLine(std::string_view line) = 0;
    // Ends the link. No handler runs after it returns; lines already queued are dropped. It may be
    // called from inside the link's own handler: the object stays valid until that handler returns.
    virtual void Close() = 0;
    // A link that reads only when asked (a serial port) starts reading one line, or gives up the
    // reading it started; the other links read all the time and ignore these.
    virtual bool StartReceive() { return true; }
    virtual void StopReceive() {}
};

}  // namespace marovan
