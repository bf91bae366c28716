#include "net/IPClientBase.h"

#include "Public/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace zeb {

TIPClientBase::TIPClientBase(QObject* Parent)
    : QObject(Parent)
    , m_port(new TIPPort(this))
    , m_keepAliveTimer(new QTimer(this))
{
    m_keepAliveTimer->setInterval(kKeepAliveMs);
    connect(m_keepAliveTimer, &QTimer::timeout, this, [this] { onKeepAlive(); });

    m_port->OnConnected = [this] { m_connectEvent = true; };
    m_port->OnDisconnected = [this] {
        if (OnDisconnected)
            OnDisconnected(this, RemoteHost, RemotePort);
    };
    m_port->OnDataIn = [this](const char* Data, qsizetype Len, bool Eol) { onPortDataIn(Data, Len, Eol); };
    m_port->OnError = [this](int Code, const std::string& Description) {
        ErrorSeen = true;
        if (Code != kErrNotConnected)
            WriteLogFmt("!!Error: %d%s", Code, Description.c_str());
    };
}

TIPClientBase::~TIPClientBase()
{
    m_keepAliveTimer->stop();
    m_port->OnConnected = nullptr;
    m_port->OnDisconnected = nullptr;
    m_port->OnDataIn = nullptr;
    m_port->OnError = nullptr;
    m_port->Close();
}

bool TIPClientBase::Connected() const
{
    return m_port->Connected();
}

// m_connecting drops early when SetConnected(false) is called meanwhile.
bool TIPClientBase::connectWaitOver() const
{
    return !m_connecting || m_connectEvent || m_port->Connected() || ErrorSeen;
}

bool TIPClientBase::pumpUntil(const QObject* Guard, const std::function<bool()>& Done, int TimeoutMs)
{
    QPointer<const QObject> guard(Guard);
    QElapsedTimer clock;
    clock.start();
    // Only there to wake the wait when the time is up; precise, because a
    // coarse timer may fire early and leave the loop blocked with no event.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        if (guard.isNull())
            return false;
        if (Done())
            return true;
        const qint64 left = TimeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (!wake.isActive())
            wake.start(static_cast<int>(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void TIPClientBase::SetConnected(bool Value)
{
    if (!Value) {
        // Also when the link is already down: an explicit close must end the
        // reconnecting of a dropped link and any attempt in progress.
        if (Connected())
            m_port->SetConnected(false);
        else
            m_port->Close();
        m_keepAliveTimer->stop();
        WasConnected = false;
        m_connecting = false;
        return;
    }
    if (Connected())
        return;
    if (m_connecting) {
        // Called from inside our own connect wait (a handler, a timer): join
        // the attempt under way rather than abort it and start another. The
        // outer wait cannot end before this one returns, so wait for what
        // ends it, not for its end.
        pumpUntil(
            this, [this] { return connectWaitOver(); }, kConnectWaitMs);
        return;
    }

    m_port->Close();
    m_connectEvent = false;
    ErrorSeen = false;
    m_recvBuffer.clear();
    m_port->RemoteHost = RemoteHost;
    m_port->RemotePort = RemotePort;
    m_port->FirewallType = FirewallType;
    m_port->FirewallHost = FirewallHost;
    m_port->FirewallPort = FirewallPort;
    m_port->FirewallUser = FirewallUser;
    m_port->FirewallPassword = FirewallPassword;
    m_port->EOL = EOL;
    m_port->SetConnected(true);

    QPointer<TIPClientBase> self(this);
    m_connecting = true;
    pumpUntil(
        this, [this] { return connectWaitOver(); }, kConnectWaitMs);
    if (!self)
        return;
    m_connecting = false;
    m_connectEvent = false;
    if (!Connected()) {
        // Give up the attempt, so that a late success cannot leave an open
        // link that nobody waits for or keeps alive.
        m_port->Close();
        return;
    }
    WasConnected = true;
    if (AutoReconnect)
        m_keepAliveTimer->start();
    if (OnConnected)
        OnConnected(this, RemoteHost, RemotePort);
}

bool TIPClientBase::sendFrame(const QByteArray& Body)
{
    QByteArray frame;
    if (!appendFrame(frame, Body.constData(), Body.size(), Compress, QByteArray::fromStdString(EOL)))
        return false;
    return m_port->DataToSend(frame);
}

bool TIPClientBase::SendRaw(const void* Data, int Len)
{
    if (Len < 0 || (Len > 0 && !Data)) {
        WriteLog("Send Data failed");
        return false;
    }
    if (!sendFrame(QByteArray(static_cast<const char*>(Data), Len))) {
        WriteLog("Send Data failed");
        return false;
    }
    return true;
}

void TIPClientBase::DoClientRevData(const uint8_t* Data, int Size)
{
    if (OnRevData)
        OnRevData(this, RemoteHost, Size, Data, RemotePort);
}

void TIPClientBase::onPortDataIn(const char* Data, qsizetype Len, bool Eol)
{
    m_recvBuffer.append(Data, Len);
    if (m_recvBuffer.size() > kMaxFrameBody) {
        WriteLogFmt("TIPClientBase receive buffer passed %lld bytes without a terminator, link closed",
            static_cast<long long>(kMaxFrameBody));
        m_recvBuffer.clear();
        m_port->Close(); // WasConnected stays: the keep-alive timer reconnects
        return;
    }
    if (!Eol)
        return;
    // Take the body out first: a handler that pumps the event loop may
    // receive the next frame into a fresh buffer meanwhile.
    QByteArray body;
    body.swap(m_recvBuffer);
    if (Compress) {
        const TInflateResult r = inflateBody(body);
        if (r != TInflateResult::Ok) {
            // Bodies of fewer than 4 bytes are the peer's keep-alives.
            if (r != TInflateResult::TooShort)
                WriteLogFmt("TIPClientBase frame dropped: %s (%lld bytes)", inflateResultText(r),
                    static_cast<long long>(body.size()));
            return;
        }
    }
    // An exception must not unwind through Qt's event loop.
    try {
        DoClientRevData(reinterpret_cast<const uint8_t*>(body.constData()), static_cast<int>(body.size()));
    } catch (const std::exception& e) {
        WriteLogFmt("TIPClientBase.DoClientRevData Failed %s", e.what());
    } catch (...) {
        WriteLog("TIPClientBase.DoClientRevData Failed");
    }
}

void TIPClientBase::onKeepAlive()
{
    m_keepAliveTimer->stop();
    QPointer<TIPClientBase> self(this);
    if (AutoReconnect && WasConnected) {
        if (!Connected())
            SetConnected(true);
        else
            m_port->SendText(
                QByteArray("\r") + QByteArray::fromStdString(EOL)); // errors are of no interest here
    }
    if (self && AutoReconnect && WasConnected)
        m_keepAliveTimer->start();
}

} // namespace zeb
