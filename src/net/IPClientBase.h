#pragma once
// TIPClientBase: one TCP connection to a dealer server (trading, quotes or
// chart history), on the GUI thread.
//
// Frames are cut at EOL ("SendOK"); with Compress on, bodies travel with a
// 4-byte length and one zlib stream (see net/Framing.h). While AutoReconnect
// is on and the link has been opened by SetConnected(true), a timer sends a
// keep-alive frame (body: one CR byte) every 5 s and reopens a dropped link.
//
// SetConnected(true) waits up to 5000 ms for the link and runs the event loop
// meanwhile: received data, timers and user input are handled re-entrantly
// inside it. The client may even be destroyed by a handler during the wait.
//
// Received bodies that cannot be used never reach DoClientRevData: a body
// that does not decompress, or whose length prefix does not match, is dropped
// and logged; a receive buffer that passes 64 MiB without a terminator is
// dropped, logged, and the link is closed (and reopened by the timer).

#include "net/IPPort.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

class QTimer;

namespace zeb {

class TIPClientBase : public QObject {
    Q_OBJECT
public:
    using TConnectionEvent
        = std::function<void(TIPClientBase* Sender, const std::string& RemoteHost, int RemotePort)>;
    // Data points at Size bytes of one decompressed body, valid during the call.
    using TRevDataEvent = std::function<void(
        TIPClientBase* Sender, const std::string& RemoteHost, int Size, const uint8_t* Data, int RemotePort)>;

    static constexpr int kConnectWaitMs = 5000;
    static constexpr int kKeepAliveMs = 5000;

    explicit TIPClientBase(QObject* Parent = nullptr);
    ~TIPClientBase() override;

    // Connection settings, copied into the component at every connect.
    std::string RemoteHost;
    int RemotePort = 0;
    uint8_t FirewallType = fwNone; // 0 none, 1 HTTP tunnel, 2 SOCKS4, 3 SOCKS5
    std::string FirewallHost;
    int FirewallPort = 0;
    std::string FirewallUser;
    std::string FirewallPassword;
    std::string EOL { kFrameTerminator };

    bool Compress = false;
    bool AutoReconnect = false;
    bool WasConnected = false; // opened by SetConnected(true) and not closed since
    bool ErrorSeen = false; // the component reported an error since the last connect

    TConnectionEvent OnConnected;
    TConnectionEvent OnDisconnected;
    TRevDataEvent OnRevData;

    bool Connected() const;
    // true: opens the link unless it is open, waiting up to 5000 ms (event
    // loop running); success shows as Connected(). false: closes the link and
    // stops keep-alive and reconnecting, also when the link is already down.
    void SetConnected(bool Value);
    // Sends one frame whose body the caller built; does not open the link.
    // False (logged "Send Data failed") when the component refuses it.
    bool SendRaw(const void* Data, int Len);

    TIPPort* Port() const { return m_port; }
    QTimer* KeepAliveTimer() const { return m_keepAliveTimer; }

protected:
    // Called once for every complete body, after decompression. The base
    // raises OnRevData.
    virtual void DoClientRevData(const uint8_t* Data, int Size);

    // Frames Body (compressing it when Compress is on) and hands the whole
    // frame to the component in one call. False when the component refused it.
    bool sendFrame(const QByteArray& Body);

    // Runs the event loop until Done() holds or TimeoutMs have passed; true
    // when Done() held. Returns false at once, without calling Done() again,
    // if Guard is destroyed meanwhile.
    static bool pumpUntil(const QObject* Guard, const std::function<bool()>& Done, int TimeoutMs);

private:
    void onPortDataIn(const char* Data, qsizetype Len, bool Eol);
    void onKeepAlive();
    bool connectWaitOver() const;

    TIPPort* m_port;
    QTimer* m_keepAliveTimer;
    QByteArray m_recvBuffer; // the frame being received
    bool m_connectEvent = false; // auto-reset: set when the component reports the link open
    bool m_connecting = false; // inside the connect wait of SetConnected(true)
};

} // namespace zeb
