#pragma once
// Where the game gets its line links: serial ports, the external thinking library and the network.
// Each opener reports its own failure in the output window and returns null.
#include <memory>

#include "platform/linelink.h"

namespace marovan {

class CBoard;
struct CGameConditions;

class ILinkProvider {
public:
    virtual ~ILinkProvider() = default;
    virtual std::unique_ptr<ILineLink> OpenSerial(int port) = 0;
    // Whether the external library was found at start-up.
    virtual bool LibraryAvailable() const = 0;
    // The library initialised for a game from `start`.
    virtual std::unique_ptr<ILineLink> OpenLibrary(const CBoard& start) = 0;
    // The network: as a client of the server in the conditions, or listening as the server.
    virtual std::unique_ptr<ILineLink> ConnectClient(const CGameConditions& conditions) = 0;
    virtual std::unique_ptr<ILineLink> Listen(int port) = 0;
};

// No serial port, library or network: engines and the human only.
class CNoLinks : public ILinkProvider {
public:
    std::unique_ptr<ILineLink> OpenSerial(int) override { return nullptr; }
    bool LibraryAvailable() const override { return false; }
    std::unique_ptr<ILineLink> OpenLibrary(const CBoard&) override { return nullptr; }
    std::unique_ptr<ILineLink> ConnectClient(const CGameConditions&) override { return nullptr; }
    std::unique_ptr<ILineLink> Listen(int) override { return nullptr; }
};

}  // namespace marovan
