#pragma once
// TDealerServer: the three listening ports, one TDealerLink per client, the
// quote timer and the control channel on standard input.
//
// Every link cuts its byte stream at "SendOK"; a body of the single byte CR
// is a keep-alive, any other body is inflated (clients always compress) and
// handled by the port's protocol (model/Protocol.h):
//   trading  requests -> replies with the same token, pushes with token 0 to
//            every link logged in to the account;
//   quotes   pushes of quote frames, and chart history requests;
//   data     chart history requests only.
// A body that fails to inflate or decode is logged to stderr and dropped; a
// link that sends 64 MiB without a terminator is cut off.

#include "DealerBook.h"
#include "QuoteFeed.h"

#include "net/Framing.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <cstdio>

#include <string>
#include <vector>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace zeb::dealer {

enum class TLinkKind { Trade, Tick, Data };

class TDealerServer;

class TDealerLink : public QObject {

public:
    TDealerLink(TDealerServer* Server, QTcpSocket* Socket, TLinkKind Kind);

    TLinkKind Kind() const { return m_kind; }
    QTcpSocket* Socket() const { return m_socket; }
    std::string CustId; // account logged in on this link, empty before login
    bool ChartClient = false; // asked for chart history: no quote pushes

    // Frames Body (compressed) and queues it. False once the link is closing.
    bool Send(const QByteArray& Frame);
    void Close();

private:
    void onReadyRead();

    TDealerServer* m_server;
    QTcpSocket* m_socket;
    TLinkKind m_kind;
    TTerminatorSplitter m_splitter;
    QByteArray m_body;
    bool m_closing = false;
};

struct TServerOptions {
    QHostAddress Host { QHostAddress::LocalHost };
    int TradePort = 4791;
    int TickPort = 4792;
    int DataPort = -1; // -1: no separate chart-data port
    double Rate = 4; // quotes per second per symbol
    uint64_t Seed = 0;
    // Where each walk quote is written as it is sent ("NS SYMBOL BID", NS
    // the monotonic clock in nanoseconds), for load measurements; empty: none.
    std::string QuoteLog;
};

class TDealerServer : public QObject {

public:
    TDealerServer(TDealerData& Data, const TServerOptions& Options, QObject* Parent = nullptr);
    ~TDealerServer() override;

    // Opens the ports; false with Error when one cannot be opened.
    bool Listen(QString& Error);
    int TradePort() const;
    int TickPort() const;
    int DataPort() const; // the tick port when there is no separate one

    // Starts reading control commands from standard input.
    void StartControl();
    // One control command; the answer line ("ok ..." or "error ..."):
    // kick ID, mail ID SUBJECT TEXT, drop, price SYMBOL BID ASK, pause,
    // resume, charts (the history requests received so far), quit.
    std::string Command(const std::string& Line);

    TDealerBook& Book() { return m_book; }

    // Called by the links.
    void HandleFrame(TDealerLink* Link, QByteArray& Body);
    void LinkClosed(TDealerLink* Link);

private:
    void onNewConnection(QTcpServer* Server, TLinkKind Kind);
    void onQuoteTimer();
    void onControlReadable();

    void handleTrade(TDealerLink* Link, const QByteArray& Body);
    void handleChart(TDealerLink* Link, const QByteArray& Body);
    void sendTrade(TDealerLink* Link, uint32_t Token, uint16_t Code, const std::string& Payload);
    void push(const std::string& CustId, uint16_t Code, const std::string& Payload);
    void flushPushes();
    void publish(const std::vector<TTickRec>& Ticks);

    TDealerData& m_data;
    TServerOptions m_options;
    TDealerBook m_book;
    TQuoteFeed m_feed;
    QTcpServer* m_trade;
    QTcpServer* m_tick;
    QTcpServer* m_dataServer = nullptr;
    std::vector<QPointer<TDealerLink>> m_links;
    QTimer* m_quoteTimer;
    QElapsedTimer m_clock;
    qint64 m_lastQuoteMs = 0;
    std::vector<double> m_due; // quotes owed per symbol
    bool m_paused = false;
    // History requests received, for "charts".
    int m_chartRequests = 0;
    QSocketNotifier* m_control = nullptr;
    QByteArray m_controlLine;
    std::FILE* m_quoteLog = nullptr;

    // Pushes raised while a request is handled go out after its reply.
    bool m_deferPushes = false;
    struct TPush {
        std::string CustId;
        uint16_t Code;
        std::string Payload;
    };
    std::vector<TPush> m_deferred;
};

} // namespace zeb::dealer
