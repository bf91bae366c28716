/*
 * Turns each body received on the quote connection into one OnClientRevData call, passing the
 * little-endian code from its first two bytes, the payload after the header, and the connection's
 * remote host and port.
 */
#include "net/IPClientX.h"

#include "Public/Log.h"

#include <exception>
#include <string>

namespace zeb {

TIPClientX::TIPClientX(QObject* Parent)
    : TIPClientBase(Parent)
{
}

void TIPClientX::DoClientRevData(const uint8_t* Data, int Size)
{
    if (Size < kHeaderSize || !OnClientRevData)
        return;
    const uint16_t code = readLe16(Data);
    try {
        OnClientRevData(this, RemoteHost, RemotePort, code, Data + kHeaderSize, Size - kHeaderSize);
    } catch (const std::exception& e) {
        WriteLog(std::string("TIPClientX.DoClientRevData Failed ") + e.what());
    } catch (...) {
        WriteLog("TIPClientX.DoClientRevData Failed ");
    }
}

} // namespace zeb
