/*
 * Runs one QTcpSocket per connection attempt. startAttempt checks the target and the proxy,
 * creates the socket and connects its signals through lambdas that ignore any socket other than
 * the current m_socket, so late signals from a replaced socket do nothing. For SOCKS4 the proxy
 * handshake is done by hand after the TCP connect, and m_open becomes true only when the link is
 * usable; m_open pairs OnConnected with OnDisconnected. Received bytes collect in m_inbox and
 * reach the splitter from a queued call. Close and onSocketDisconnected both reset the shared
 * state, and callbacks that are followed by more work are guarded by a QPointer and a socket
 * comparison.
 */
#include "net/IPPort.h"

#include "net/Socks4.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>

namespace zeb {

namespace {

// Winsock numbers, so that the log reads the same as on the desktop platform.
int errorCode(QAbstractSocket::SocketError E)
{
    // The plain and proxy forms of a failure map to one code, so a refusal through a SOCKS5 proxy
    // logs the same code as a direct refusal; any error not listed gives 10000.
    switch (E) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return 10060;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::OperationError:
        return 10045;
    case QAbstractSocket::ProxyProtocolError:
        return 10071;
    default:
        return 10000;
    }
}

// Latin-1 keeps each byte of the proxy user name and password as one character, where
// fromStdString would decode them as UTF-8.
QString latin1(const std::string& S)
{
    return QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size()));
}

} // namespace

TIPPort::TIPPort(QObject* Parent)
    : QObject(Parent)
{
}

TIPPort::~TIPPort()
{
    // The callbacks are cleared first so that Close, which raises OnDisconnected for an open link,
    // calls nothing from the destructor.
    OnConnected = nullptr;
    OnDisconnected = nullptr;
    OnDataIn = nullptr;
    OnError = nullptr;
    Close();
}

bool TIPPort::Connected() const
{
    // A socket that is connected at TCP level but still inside the SOCKS4 handshake counts as not
    // connected, because m_open is still false.
    return m_socket && m_open && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TIPPort::SetConnected(bool Value)
{
    if (Value) {
        // A link that is already connected is kept; otherwise startAttempt closes any existing
        // socket first, so a second call during an attempt restarts it.
        if (!Connected())
            startAttempt();
        return;
    }
    if (m_socket && m_open && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost(); // "disconnected" follows once the output is flushed
    else
        Close();
}

void TIPPort::Close()
{
    // The members are reset before abort and OnDisconnected run, so an OnDisconnected handler that
    // starts a new attempt finds a clean state.
    QTcpSocket* s = m_socket;
    const bool wasOpen = m_open;
    m_socket = nullptr;
    m_open = false;
    m_socks4Pending = false;
    m_socks4Reply.clear();
    m_inbox.clear();
    m_splitter.clear();
    if (s) {
        // Detaching the socket before abort keeps onSocketDisconnected from running for it, so the
        // end of the link is reported once, here.
        QObject::disconnect(s, nullptr, this, nullptr);
        s->abort();
        s->deleteLater(); // we may be inside one of its signals
    }
    // Only a link that was reported open reports its end; a failed attempt raises OnError instead.
    if (wasOpen && OnDisconnected)
        OnDisconnected();
}

void TIPPort::startAttempt()
{
    Close();
    m_splitter.setTerminator(QByteArray::fromStdString(EOL));

    // With SOCKS4 the socket dials the proxy itself and does the handshake by hand; for HTTP and
    // SOCKS5 the socket dials the remote host and QNetworkProxy handles the proxy.
    const bool viaProxy = FirewallType == fwTunnel || FirewallType == fwSOCKS4 || FirewallType == fwSOCKS5;
    const std::string& host = FirewallType == fwSOCKS4 ? FirewallHost : RemoteHost;
    const int port = FirewallType == fwSOCKS4 ? FirewallPort : RemotePort;
    // For example, fwSOCKS5 with FirewallPort 0 stops here with 11001 before any socket exists,
    // and no OnDisconnected follows.
    if (viaProxy && (FirewallHost.empty() || FirewallPort <= 0 || FirewallPort > 0xFFFF)) {
        raiseError(11001, "Proxy host or port not set");
        return;
    }
    if (host.empty() || port <= 0 || port > 0xFFFF) {
        raiseError(10049, "Remote host or port not set");
        return;
    }

    auto* s = new QTcpSocket(this);
    m_socket = s;
    switch (FirewallType) {
    case fwTunnel:
        s->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(FirewallHost),
            static_cast<quint16>(FirewallPort), latin1(FirewallUser), latin1(FirewallPassword)));
        break;
    case fwSOCKS5:
        s->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromStdString(FirewallHost),
            static_cast<quint16>(FirewallPort), latin1(FirewallUser), latin1(FirewallPassword)));
        break;
    default:
        s->setProxy(QNetworkProxy::NoProxy);
        break;
    }
    // Each lambda captures its own socket, so a socket that Close replaced but deleteLater has not
    // yet freed cannot reach the handlers.
    connect(s, &QTcpSocket::connected, this, [this, s] {
        if (s == m_socket)
            onSocketConnected();
    });
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s == m_socket)
            onSocketReadyRead();
    });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (s == m_socket)
            onSocketDisconnected();
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError E) {
        // A peer that closes is a disconnect, not an error.
        if (s != m_socket || E == QAbstractSocket::RemoteHostClosedError)
            return;
        raiseError(errorCode(E), s->errorString().toStdString());
    });
    s->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

void TIPPort::onSocketConnected()
{
    if (FirewallType != fwSOCKS4) {
        m_open = true;
        if (OnConnected)
            OnConnected();
        return;
    }
    // The request names RemoteHost and RemotePort for the proxy; an empty result ends the attempt.
    const QByteArray request = buildSocks4Request(RemoteHost, RemotePort, FirewallUser);
    if (request.isEmpty()) {
        Close();
        raiseError(10049, "SOCKS4: cannot build the request for this host");
        return;
    }
    m_socks4Pending = true;
    m_socks4Reply.clear();
    m_socket->write(request);
}

void TIPPort::onSocketReadyRead()
{
    if (m_socks4Pending) {
        // Only the bytes still missing from the fixed-size reply are read, so data the proxy
        // forwards right after the reply stays in the socket for the readAll below.
        m_socks4Reply += m_socket->read(kSocks4ReplySize - m_socks4Reply.size());
        if (m_socks4Reply.size() < kSocks4ReplySize)
            return;
        const int code = socks4ReplyCode(m_socks4Reply);
        if (code != kSocks4Granted) {
            const std::string text = std::string("SOCKS4: ") + socks4ReplyText(code);
            Close();
            raiseError(10061, text);
            return;
        }
        m_socks4Pending = false;
        m_socks4Reply.clear();
        m_open = true;
        // OnConnected may destroy the port or start a new attempt; in either case the rest of this
        // socket's data is not read here.
        QPointer<TIPPort> self(this);
        QTcpSocket* s = m_socket;
        if (OnConnected)
            OnConnected();
        if (!self || s != m_socket)
            return;
    }
    // Several readyRead signals that arrive before the queued call runs add to one inbox and
    // schedule only one delivery.
    m_inbox += m_socket->readAll();
    if (!m_inbox.isEmpty() && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { deliverInbox(); }, Qt::QueuedConnection);
    }
}

void TIPPort::onSocketDisconnected()
{
    QTcpSocket* s = m_socket;
    // Only an open link has data for the owner; bytes that arrive during a SOCKS4 handshake are
    // dropped.
    if (m_open) {
        // Hand on what arrived before the end, before reporting the end.
        m_inbox += s->readAll();
        QPointer<TIPPort> self(this);
        deliverInbox();
        // If delivery closed or destroyed the port, the link has already been torn down.
        if (!self || s != m_socket)
            return;
    }
    m_socket = nullptr;
    const bool wasOpen = m_open;
    m_open = false;
    m_socks4Pending = false;
    m_inbox.clear();
    m_splitter.clear();
    QObject::disconnect(s, nullptr, this, nullptr);
    s->deleteLater();
    if (wasOpen && OnDisconnected)
        OnDisconnected();
}

void TIPPort::deliverInbox()
{
    // The flag is cleared first, so data that arrives while OnDataIn runs schedules a new
    // delivery.
    m_deliveryQueued = false;
    if (m_inbox.isEmpty())
        return;
    QByteArray chunk;
    // The swap empties m_inbox before Feed, so bytes added by a nested event loop inside OnDataIn
    // go to the next delivery and are not handed on twice.
    chunk.swap(m_inbox);
    Feed(chunk.constData(), chunk.size());
}

void TIPPort::Feed(const char* Data, qsizetype Len)
{
    QPointer<TIPPort> self(this);
    m_splitter.feed(Data, Len, [this, &self](const char* D, qsizetype L, bool Eol) {
        if (OnDataIn)
            OnDataIn(D, L, Eol);
        // The callback tells the splitter whether the port still exists after OnDataIn.
        return !self.isNull();
    });
}

bool TIPPort::DataToSend(const QByteArray& Data)
{
    if (!Connected()) {
        raiseError(kErrNotConnected, "Socket is not connected");
        return false;
    }
    // QTcpSocket buffers the whole block, so any count other than Data.size(), including -1, means
    // the socket refused it.
    if (m_socket->write(Data) != Data.size()) {
        raiseError(errorCode(m_socket->error()), m_socket->errorString().toStdString());
        return false;
    }
    return true;
}

void TIPPort::raiseError(int Code, const std::string& Description)
{
    if (OnError)
        OnError(Code, Description);
}

} // namespace zeb
