/*
 * Opens the game's serial ports and the link to the external thinking library; client connections
 * and listening go straight to the network provider. A serial port is opened on the device path
 * that the callback returns for its number.
 */
#include "app/devicelinks.h"

#include "app/sikoulink.h"
#include "net/serialport.h"
#include "platform/strformat.h"
#include "search/sikouadapter.h"

namespace marovan {

// On failure, the port's own message, if it has one, goes to the message box and null is returned.
// "COM<n>" is passed along with the device path as the port's name.
std::unique_ptr<ILineLink> CDeviceLinks::OpenSerial(int port) {
    auto serial = std::make_unique<CSerialPort>(m_Queue);
    std::string message;
    if (!serial->Open(m_Device(port), Format("COM%d", port), message)) {
        if (!message.empty() && m_MessageBox) m_MessageBox(message);
        return nullptr;
    }
    return serial;
}

bool CDeviceLinks::LibraryAvailable() const { return m_pLibrary != nullptr && m_pLibrary->Available(); }

// Null when there is no library or it refuses the start position; the returned link refers to the
// adapter, so the adapter must outlive it.
std::unique_ptr<ILineLink> CDeviceLinks::OpenLibrary(const CBoard& start) {
    if (m_pLibrary == nullptr || !m_pLibrary->InitGame(start)) return nullptr;
    return std::make_unique<CSikouLink>(*m_pLibrary);
}

}  // namespace marovan
