#pragma once
// The links of a real game: serial ports on the devices the settings name, the external thinking
// library and the network. A port that cannot be opened is shown to the user in a message box.
#include <functional>
#include <memory>
#include <string>

#include "app/linkprovider.h"

namespace marovan {

class CSikouAdapter;
class IUiQueue;

class CDeviceLinks : public ILinkProvider {
public:
    // device: the device path of serial port n. library: null when the program has none.
    // messageBox: shows a text the user must see.
    CDeviceLinks(IUiQueue& queue, ILinkProvider& network, CSikouAdapter* library,
                 std::function<std::string(int port)> device,
                 std::function<void(const std::string&)> messageBox)
        : m_Queue(queue),
          m_Network(network),
          m_pLibrary(library),
          m_Device(std::move(device)),
          m_MessageBox(std::move(messageBox)) {}

    std::unique_ptr<ILineLink> OpenSerial(int port) override;
    bool LibraryAvailable() const override;
    std::unique_ptr<ILineLink> OpenLibrary(const CBoard& start) override;
    std::unique_ptr<ILineLink> ConnectClient(const CGameConditions& conditions) override {
        return m_Network.ConnectClient(conditions);
    }
    std::unique_ptr<ILineLink> Listen(int port) override { return m_Network.Listen(port); }

private:
    IUiQueue& m_Queue;
    ILinkProvider& m_Network;
    CSikouAdapter* m_pLibrary;
    std::function<std::string(int)> m_Device;
    std::function<void(const std::string&)> m_MessageBox;
};

}  // namespace marovan
