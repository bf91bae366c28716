#pragma once
// TIPPort: the TCP client component under TIPClientBase. One QTcpSocket per
// connection attempt, proxy set-up (none, HTTP CONNECT, SOCKS4/4a, SOCKS5
// with user and password), and the incoming stream cut at EOL.
//
// Events are plain callbacks, all raised on the owning (GUI) thread:
//   OnConnected     the link is open (for SOCKS4 after the proxy granted it);
//   OnDisconnected  a link that was reported open has ended, for any reason;
//   OnDataIn        a piece of received data, see TTerminatorSplitter;
//   OnError         a socket or proxy failure, with a Winsock-style code
//                   (10057: the socket is not connected) and a description.
// Received data is handed on from a queued call, never from inside the
// socket's readyRead: Qt does not emit readyRead recursively, so a receiver
// that waits for more data in a nested event loop would otherwise starve.

#include "net/Framing.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

class QTcpSocket;

namespace zeb {

enum TFirewallType : uint8_t { fwNone = 0, fwTunnel = 1, fwSOCKS4 = 2, fwSOCKS5 = 3 };

inline constexpr int kErrNotConnected = 10057;

class TIPPort : public QObject {
    Q_OBJECT
public:
    explicit TIPPort(QObject* Parent = nullptr);
    ~TIPPort() override;

    std::string RemoteHost;
    int RemotePort = 0;
    uint8_t FirewallType = fwNone;
    std::string FirewallHost;
    int FirewallPort = 0;
    std::string FirewallUser;
    std::string FirewallPassword;
    std::string EOL { kFrameTerminator };
    // Seconds; kept for the owner's sake. Connect waits are timed by the owner.
    int Timeout = 0;

    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;
    std::function<void(const char* Data, qsizetype Len, bool Eol)> OnDataIn;
    std::function<void(int ErrorCode, const std::string& Description)> OnError;

    bool Connected() const;
    // true starts a connection attempt and returns at once; false closes the
    // link gracefully (pending output is still sent).
    void SetConnected(bool Value);
    // Drops the link and any attempt in progress at once; unread data is lost.
    void Close();
    // Queues Data for sending in one piece. False (and OnError) when the link
    // is not open or the socket refuses the data.
    bool DataToSend(const QByteArray& Data);
    bool SendText(const QByteArray& Text) { return DataToSend(Text); }

    // The receive path below the socket: the socket's data goes through here,
    // and a test or fuzzer may push bytes through it directly.
    void Feed(const char* Data, qsizetype Len);

private:
    void startAttempt();
    void onSocketConnected();
    void onSocketReadyRead();
    void onSocketDisconnected();
    void deliverInbox();
    void raiseError(int Code, const std::string& Description);
    void reportDisconnected();

    QTcpSocket* m_socket = nullptr;
    bool m_open = false; // OnConnected raised for the current socket
    bool m_socks4Pending = false;
    QByteArray m_socks4Reply;
    QByteArray m_inbox;
    bool m_deliveryQueued = false;
    TTerminatorSplitter m_splitter;
};

} // namespace zeb
