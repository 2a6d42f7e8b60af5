#pragma once
// The external thinking library as the game's line link. The game sends one request line when the
// library is to move (SikouRequestLine: the start position, the moves and their recorded seconds);
// the link hands it to the adapter and delivers the answer (a CSA move or a special move, with the
// library's evaluation) as a received line. Closing the link ends the library's game.
#include <string>
#include <string_view>

#include "platform/linelink.h"

namespace marovan {

class CMarovanDoc;
class CSikouAdapter;

// "position sfen SFEN moves M1 .. Mn seconds S1 .. Sn": the record up to the current ply, with
// each move's recorded seconds (the mover's total).
std::string SikouRequestLine(const CMarovanDoc& doc);

class CSikouLink : public ILineLink {
public:
    explicit CSikouLink(CSikouAdapter& adapter) : m_Adapter(adapter) {}
    ~CSikouLink() override { Close(); }
    CSikouLink(const CSikouLink&) = delete;
    CSikouLink& operator=(const CSikouLink&) = delete;

    void SetLineHandler(LineHandler handler) override { m_Handler = std::move(handler); }
    // Takes a request line; false (with an error line) when it does not describe a legal game.
    bool SendLine(std::string_view line) override;
    void StopReceive() override;
    void Close() override;

private:
    CSikouAdapter& m_Adapter;
    LineHandler m_Handler;
    bool m_bClosed = false;
};

}  // namespace marovan
