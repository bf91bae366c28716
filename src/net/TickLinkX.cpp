/*
 * Puts a TIPClientX behind the store's link interface and owns it for the link's lifetime. The
 * constructor turns on compression and reconnect and sends each received message to the current
 * receiver. Open copies the connection and proxy settings in before connecting.
 */
#include "net/TickLinkX.h"

namespace zeb {

TTickLinkX::TTickLinkX()
    : m_client(new TIPClientX())
{
    m_client->Compress = true;
    m_client->AutoReconnect = true;
    m_client->OnClientRevData
        = [this](TIPClientX*, const std::string&, int, uint16_t Code, const uint8_t* Data, int Len) {
              // A negative length is dropped, because the cast to size_t would turn it into a huge
              // size.
              if (TTickReceiver* r = Receiver(); r && Len >= 0)
                  r->OnIPClientRecvDataX(static_cast<std::size_t>(Len), Data, Code);
          };
}

TTickLinkX::~TTickLinkX()
{
    // The callback is cleared before disconnecting, so data arriving during shutdown never reaches
    // this half-destroyed link.
    m_client->OnClientRevData = nullptr;
    m_client->SetConnected(false);
    delete m_client;
}

void TTickLinkX::Open()
{
    // Disconnects first, so the new host, port and proxy settings take effect on a fresh
    // connection.
    m_client->SetConnected(false);
    m_client->RemoteHost = Settings.Host;
    m_client->RemotePort = Settings.Port;
    // The proxy type enum is stored in the client's one-byte firewall type.
    m_client->FirewallType = static_cast<uint8_t>(Settings.ProxyType);
    m_client->FirewallHost = Settings.ProxyHost;
    m_client->FirewallPort = Settings.ProxyPort;
    m_client->FirewallUser = Settings.ProxyUser;
    m_client->FirewallPassword = Settings.ProxyPassword;
    m_client->SetConnected(true);
}

void TTickLinkX::Close()
{
    m_client->SetConnected(false);
}

bool TTickLinkX::IsOpen() const
{
    return m_client->Connected();
}

} // namespace zeb
