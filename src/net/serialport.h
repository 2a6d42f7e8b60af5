#pragma once
// CSerialPort: a serial line to a program playing one side, on a termios device ("COM1" stands for
// the device the settings give port 1). Raw 1200 baud 8N1 with XON/XOFF both ways, DTR and RTS on.
// Lines go out as they are given; one line is read each time the game asks (StartReceive), on a
// receive thread that hands it to the UI thread through the UI queue.
#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "net/serialline.h"
#include "platform/latestrequest.h"
#include "platform/linelink.h"

namespace marovan {

class IUiQueue;

class CSerialPort : public ILineLink {
public:
    static constexpr int kBaud = 1200;
    // A read waits this long for the first byte; a write and the drain after it this long in all.
    static constexpr int kReadWaitMs = 1000;
    static constexpr int kWriteWaitMs = 1000;
    static constexpr int kIdleSleepMs = 100;  // after a read that brought nothing

    explicit CSerialPort(IUiQueue& queue);
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens `device` for the port called `name` ("COM1"), exclusively, and applies the line
    // settings; everything pending is discarded. When the device cannot be opened `message` gets
    // "無効なＣＯＭポートです。[COM1]" for the user; other failures return false with no message.
    bool Open(const std::string& device, const std::string& name, std::string& message);
    bool IsOpen() const { return m_nFd >= 0; }
    const std::string& Name() const { return m_Name; }
    // Starts reading one line; false when the port is not open.
    bool StartReceive() override;
    // Ends a running reception within about a second.
    void StopReceive() override;
    bool IsReceiving() const { return m_bReceiving.load(); }
    // Writes the text as it is; false when the port is closed or the line does not take it within
    // kWriteWaitMs (a peer holding XOFF).
    bool Send(std::string_view text);
    // The last line received, without "\r" and "\n".
    const std::string& GetLine() const { return m_Line; }

    void SetLineHandler(LineHandler handler) override { m_Handler = std::move(handler); }
    bool SendLine(std::string_view line) override { return Send(std::string(line) + "\n"); }
    void Close() override;

private:
    void Receive(uint64_t request);
    bool Configure();
    bool Drain(int waitMs);

    IUiQueue& m_Queue;
    int m_nFd = -1;
    std::string m_Name;
    std::string m_Line;  // written by the receive thread, read after its hand-over
    CSerialLineAssembler m_Assembler;
    LineHandler m_Handler;
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bReceiving{false};
    CLatestRequest m_Request;
};

}  // namespace marovan
