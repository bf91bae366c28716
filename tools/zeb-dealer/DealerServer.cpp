/*
 * Runs the dealer's network side on the Qt event loop. The trade and tick listeners, plus an
 * optional data listener, wrap each socket in a TDealerLink, which cuts incoming bytes into frames
 * and hands each one to the server. The server inflates a frame and sends trade requests to the
 * book, replying with the request's token; frames on other links are chart history requests,
 * answered with generated bars. A timer steps the price feed, applies each tick to the book and
 * publishes quote frames to tick links. Book pushes go to every trade link of their account, and
 * line commands on standard input drive kicks, mails, forced prices and pauses.
 */
#include "DealerServer.h"

#include "Public/Utils.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

namespace zeb::dealer {

namespace {

// A quote link whose client reads slower than this loses quotes instead of
// growing the dealer's memory.
constexpr qint64 kMaxQueuedQuoteBytes = 16 * 1024 * 1024;
// Records per quote frame.
constexpr int kTicksPerFrame = 500;

void logLine(const std::string& Text)
{
    std::fprintf(stderr, "zeb-dealer: %s\n", Text.c_str());
    std::fflush(stderr);
}

std::string peerOf(QTcpSocket* S)
{
    return S->peerAddress().toString().toStdString() + ":" + std::to_string(S->peerPort());
}

// Returns an empty array when appendFrame refuses the body, and Send then sends nothing.
QByteArray frameOf(const QByteArray& Body)
{
    QByteArray out;
    if (!appendFrame(out, Body.constData(), Body.size(), true))
        return {};
    return out;
}

} // namespace

// ---------------------------------------------------------------- link

TDealerLink::TDealerLink(TDealerServer* Server, QTcpSocket* Socket, TLinkKind Kind)
    : QObject(Server)
    , m_server(Server)
    , m_socket(Socket)
    , m_kind(Kind)
{
    // The link owns the socket, so deleting the link deletes the socket; the link itself is a
    // child of the server.
    Socket->setParent(this);
    Socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(Socket, &QTcpSocket::readyRead, this, &TDealerLink::onReadyRead);
    connect(Socket, &QTcpSocket::disconnected, this, [this] { Close(); });
    connect(Socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { Close(); });
}

bool TDealerLink::Send(const QByteArray& Frame)
{
    if (m_closing || Frame.isEmpty())
        return false;
    m_socket->write(Frame);
    return true;
}

void TDealerLink::Close()
{
    // Close runs only once, although it is reached again from the disconnected signal that
    // disconnectFromHost below can raise.
    if (m_closing)
        return;
    m_closing = true;
    // Partial input is dropped so no further frame reaches the server. LinkClosed takes the link
    // out of the server's list before deletion, so pushes and quotes to it stop at once.
    m_splitter.clear();
    m_body.clear();
    m_server->LinkClosed(this);
    // Queued bytes (a 108, say) still go out before the link closes: the
    // link goes when the socket has disconnected, or after a grace period
    // for a peer that reads nothing.
    m_socket->disconnectFromHost();
    // disconnectFromHost may finish at once when nothing is queued; its disconnected signal has
    // then already passed, so deletion is scheduled here.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(5000, this, [this] {
        m_socket->abort();
        deleteLater();
    });
}

void TDealerLink::onReadyRead()
{
    // Reads at most 64 KiB at a time and stops once the link is closing, because the size check in
    // the callback can close it.
    while (!m_closing && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(64 * 1024);
        if (chunk.isEmpty())
            break;
        // The splitter calls back with pieces of a frame, and Eol marks the last piece. Pieces
        // collect in m_body until then, and returning false stops the splitter.
        m_splitter.feed(chunk.constData(), chunk.size(), [this](const char* Data, qsizetype Len, bool Eol) {
            if (m_closing)
                return false;
            m_body.append(Data, Len);
            if (m_body.size() > kMaxFrameBody) {
                logLine("link " + peerOf(m_socket) + " sent 64 MiB without a terminator; cut off");
                Close();
                return false;
            }
            if (Eol) {
                QByteArray body;
                // Swapping leaves m_body empty for the next frame and gives the handler a body it
                // may change in place, as inflateBody does.
                body.swap(m_body);
                m_server->HandleFrame(this, body);
            }
            return !m_closing;
        });
    }
}

// ---------------------------------------------------------------- server

TDealerServer::TDealerServer(TDealerData& Data, const TServerOptions& Options, QObject* Parent)
    : QObject(Parent)
    , m_data(Data)
    , m_options(Options)
    , m_book(Data,
          [this](const std::string& CustId, uint16_t Code, const std::string& Payload) {
              // Book pushes go through push, so they are held back while a trade request is being
              // handled.
              push(CustId, Code, Payload);
          })
    , m_feed(Data.Products, Options.Seed)
    , m_trade(new QTcpServer(this))
    , m_tick(new QTcpServer(this))
    , m_quoteTimer(new QTimer(this))
{
    m_trade->setMaxPendingConnections(1000);
    m_tick->setMaxPendingConnections(1000);
    connect(
        m_trade, &QTcpServer::newConnection, this, [this] { onNewConnection(m_trade, TLinkKind::Trade); });
    connect(m_tick, &QTcpServer::newConnection, this, [this] { onNewConnection(m_tick, TLinkKind::Tick); });
    // One quote credit per feed symbol, in feed order, starting at zero.
    m_due.assign(static_cast<std::size_t>(m_feed.Count()), 0.0);
    connect(m_quoteTimer, &QTimer::timeout, this, &TDealerServer::onQuoteTimer);
}

TDealerServer::~TDealerServer()
{
    if (m_quoteLog)
        std::fclose(m_quoteLog);
}

bool TDealerServer::Listen(QString& Error)
{
    auto open = [&](QTcpServer* S, int Port, const char* Name) {
        if (S->listen(m_options.Host, static_cast<quint16>(Port)))
            return true;
        Error = QString("%1 port %2: %3").arg(Name).arg(Port).arg(S->errorString());
        return false;
    };
    if (!open(m_trade, m_options.TradePort, "trade") || !open(m_tick, m_options.TickPort, "tick"))
        return false;
    // A negative DataPort means no separate data listener; DataPort() then reports the tick port,
    // whose links also take chart requests.
    if (m_options.DataPort >= 0) {
        m_dataServer = new QTcpServer(this);
        m_dataServer->setMaxPendingConnections(1000);
        connect(m_dataServer, &QTcpServer::newConnection, this,
            [this] { onNewConnection(m_dataServer, TLinkKind::Data); });
        if (!open(m_dataServer, m_options.DataPort, "data"))
            return false;
    }
    if (!m_options.QuoteLog.empty()) {
        m_quoteLog = std::fopen(m_options.QuoteLog.c_str(), "w");
        if (!m_quoteLog) {
            Error = QString("cannot write %1").arg(QString::fromStdString(m_options.QuoteLog));
            return false;
        }
    }
    if (m_options.Rate > 0) {
        // Timer period is 1000/Rate ms clamped to 10..1000: Rate 20 gives 50 ms, Rate 500 gives 10
        // ms and Rate 0.5 gives 1000 ms. The per-tick credit in onQuoteTimer keeps the real rate
        // near Rate even when the period is clamped. With Rate 0 or below, no timer runs.
        const double intervalMs = std::clamp(1000.0 / m_options.Rate, 10.0, 1000.0);
        m_quoteTimer->start(static_cast<int>(intervalMs));
        m_clock.start();
        m_lastQuoteMs = 0;
    }
    return true;
}

int TDealerServer::TradePort() const
{
    return m_trade->serverPort();
}

int TDealerServer::TickPort() const
{
    return m_tick->serverPort();
}

int TDealerServer::DataPort() const
{
    return m_dataServer ? m_dataServer->serverPort() : m_tick->serverPort();
}

void TDealerServer::onNewConnection(QTcpServer* Server, TLinkKind Kind)
{
    // Takes every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* s = Server->nextPendingConnection())
        m_links.emplace_back(new TDealerLink(this, s, Kind));
}

void TDealerServer::LinkClosed(TDealerLink* Link)
{
    // Also drops entries whose link has already been deleted.
    std::erase_if(m_links, [Link](const QPointer<TDealerLink>& L) { return L.isNull() || L.data() == Link; });
}

void TDealerServer::HandleFrame(TDealerLink* Link, QByteArray& Body)
{
    // An empty body or a lone CR is a keep-alive and gets no answer.
    if (Body.isEmpty() || (Body.size() == 1 && Body[0] == '\r'))
        return; // keep-alive
    // inflateBody rewrites Body in place; a frame it rejects is logged and dropped without a
    // reply.
    const TInflateResult r = inflateBody(Body);
    if (r != TInflateResult::Ok) {
        logLine("dropped a frame from " + peerOf(Link->Socket()) + ": " + inflateResultText(r));
        return;
    }
    if (Link->Kind() == TLinkKind::Trade)
        handleTrade(Link, Body);
    else
        handleChart(Link, Body);
}

// The trade body is a 32-bit little-endian token, then a 16-bit little-endian code, then the
// payload.
void TDealerServer::sendTrade(TDealerLink* Link, uint32_t Token, uint16_t Code, const std::string& Payload)
{
    QByteArray body;
    body.reserve(static_cast<qsizetype>(Payload.size()) + kTradeHeaderSize);
    appendLe32(body, Token);
    appendLe16(body, Code);
    body.append(Payload.data(), static_cast<qsizetype>(Payload.size()));
    Link->Send(frameOf(body));
}

void TDealerServer::handleTrade(TDealerLink* Link, const QByteArray& Body)
{
    if (Body.size() < kTradeHeaderSize) {
        logLine("dropped a short frame from " + peerOf(Link->Socket()));
        return;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(Body.constData());
    const uint32_t token = readLe32(p);
    const uint16_t code = readLe16(p + 4);
    const uint8_t* payload = p + kTradeHeaderSize;
    const int len = static_cast<int>(Body.size() - kTradeHeaderSize);

    // Pushes raised while the request is handled are queued and sent after the reply, so the
    // client sees the reply first.
    m_deferPushes = true;
    if (code == tcCustomerLogin || code == tcCustomerRelogin) {
        std::string id;
        const int32_t err = m_book.Login(payload, len, id);
        if (err == 0) {
            // A successful login binds the link to the account. Later requests on this link carry
            // that CustId, and pushes for the account reach it.
            Link->CustId = id;
            sendTrade(Link, token, tcLoginOk, {});
        } else {
            sendTrade(Link, token, tcError, ErrorPayload(err));
        }
    } else {
        TReply reply;
        m_book.Handle(Link->CustId, code, payload, len, reply);
        // Nothing is sent when the token is 0, which marks a request that wants no answer, or when
        // the reply code is 0, which marks a one-way message.
        if (reply.Code != 0 && token != 0)
            sendTrade(Link, token, reply.Code, reply.Payload);
    }
    m_deferPushes = false;
    flushPushes();
}

void TDealerServer::handleChart(TDealerLink* Link, const QByteArray& Body)
{
    const auto* p = reinterpret_cast<const uint8_t*>(Body.constData());
    // A chart request is a 32-bit code equal to kChartHistoryCode followed by a fixed-size request
    // block; anything else is logged and dropped.
    if (Body.size() < 4 + kChartRequestSize || static_cast<int32_t>(readLe32(p)) != kChartHistoryCode) {
        logLine("dropped a frame that is no chart request from " + peerOf(Link->Socket()));
        return;
    }
    // Marks the link as a chart client so that publish sends it no quotes.
    Link->ChartClient = true;
    ++m_chartRequests;
    const uint8_t* header = p + 4;
    TChartRequest request;
    std::copy_n(header, kChartRequestSize, request.Bytes.begin());
    const std::string symbol = request.DataSymbol().substr(0, 11);
    const int32_t period = request.Period();

    // The reply echoes the request block, then the bars of the first product whose DSymbol matches
    // by SameText. An unknown symbol gets the block alone.
    QByteArray body(reinterpret_cast<const char*>(header), kChartRequestSize);
    for (int i = 0; i < m_data.Products.Count(); ++i) {
        const TProductItem* product = m_data.Products[i];
        if (SameText(product->DSymbol, symbol)) {
            const std::string bars = BuildChartBars(*product, period, product->Bid, NowUnix(), m_feed.Seed());
            body.append(bars.data(), static_cast<qsizetype>(bars.size()));
            break;
        }
    }
    Link->Send(frameOf(body));
}

void TDealerServer::push(const std::string& CustId, uint16_t Code, const std::string& Payload)
{
    if (m_deferPushes) {
        m_deferred.push_back({ CustId, Code, Payload });
        return;
    }
    // A token of 0 in the header marks an unsolicited message.
    QByteArray body;
    appendLe32(body, 0);
    appendLe16(body, Code);
    body.append(Payload.data(), static_cast<qsizetype>(Payload.size()));
    QByteArray frame;
    for (const QPointer<TDealerLink>& l : std::vector<QPointer<TDealerLink>>(m_links)) {
        if (!l || l->Kind() != TLinkKind::Trade || !SameText(l->CustId, CustId))
            continue;
        // The frame is built once, and only when some trade link of the account is connected.
        if (frame.isEmpty())
            frame = frameOf(body);
        l->Send(frame);
    }
}

void TDealerServer::flushPushes()
{
    // The queue is swapped out first, and m_deferPushes is already false, so each push goes
    // straight to the links.
    std::vector<TPush> pushes;
    pushes.swap(m_deferred);
    for (const TPush& p : pushes)
        push(p.CustId, p.Code, p.Payload);
}

void TDealerServer::publish(const std::vector<TTickRec>& Ticks)
{
    // Splits the ticks into frames of at most 500 records, so 1200 ticks give frames of 500, 500
    // and 200. Each body is a 16-bit quote code and a 16-bit count, followed by the encoded
    // records.
    for (std::size_t from = 0; from < Ticks.size(); from += kTicksPerFrame) {
        const std::size_t count = std::min<std::size_t>(kTicksPerFrame, Ticks.size() - from);
        QByteArray body(static_cast<qsizetype>(kQuoteHeaderSize + count * TTickRec::kSize), '\0');
        auto* p = reinterpret_cast<uint8_t*>(body.data());
        writeLe16(p, kQuoteCode);
        writeLe16(p + 2, static_cast<uint16_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            Ticks[from + i].Encode(p + kQuoteHeaderSize + i * TTickRec::kSize);
        QByteArray frame;
        for (const QPointer<TDealerLink>& l : m_links) {
            // Chart clients get no quotes. A link with more than the limit still unsent is skipped
            // for this frame rather than queued further.
            if (!l || l->Kind() != TLinkKind::Tick || l->ChartClient
                || l->Socket()->bytesToWrite() > kMaxQueuedQuoteBytes)
                continue;
            if (frame.isEmpty())
                frame = frameOf(body);
            l->Send(frame);
        }
    }
}

void TDealerServer::onQuoteTimer()
{
    const qint64 now = m_clock.elapsed();
    const double seconds = static_cast<double>(now - m_lastQuoteMs) / 1000.0;
    // The clock moves on even while paused, so paused time earns no quote credit and resuming
    // causes no burst.
    m_lastQuoteMs = now;
    if (m_paused)
        return;
    std::vector<TTickRec> ticks;
    // Round robin over the symbols so that one frame mixes them.
    bool more = true;
    for (double& d : m_due)
        d = std::min(d + m_options.Rate * seconds, m_options.Rate + 1);
    // Each pass takes one tick from every symbol with a full credit, and passes repeat while any
    // symbol still has one, which interleaves the symbols in a frame.
    while (more) {
        more = false;
        for (int i = 0; i < m_feed.Count(); ++i) {
            double& due = m_due[static_cast<std::size_t>(i)];
            if (due < 1)
                continue;
            due -= 1;
            more = more || due >= 1;
            const TTickRec t = m_feed.Step(i);
            // The book sees each tick before it is published.
            m_book.ApplyQuote(t);
            ticks.push_back(t);
        }
    }
    if (ticks.empty())
        return;
    // The log timestamp is steady-clock nanoseconds taken just before publishing; each line holds
    // that time, the symbol and the bid.
    const auto sent = std::chrono::steady_clock::now().time_since_epoch();
    publish(ticks);
    if (m_quoteLog) {
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sent).count();
        for (const TTickRec& t : ticks)
            std::fprintf(m_quoteLog, "%lld %.*s %.10g\n", ns, static_cast<int>(t.SymbolView().size()),
                t.SymbolView().data(), t.Bid);
        std::fflush(m_quoteLog);
    }
}

// ---------------------------------------------------------------- control

void TDealerServer::StartControl()
{
    // F_GETFD fails when descriptor 0 is not open, and then no control channel is set up.
    if (::fcntl(0, F_GETFD) < 0)
        return; // no standard input at all
    m_control = new QSocketNotifier(0, QSocketNotifier::Read, this);
    connect(m_control, &QSocketNotifier::activated, this, &TDealerServer::onControlReadable);
}

void TDealerServer::onControlReadable()
{
    char buf[4096];
    const ssize_t n = ::read(0, buf, sizeof(buf));
    // A read error takes this path too.
    if (n <= 0) {
        // End of input: the dealer goes on without its control channel.
        m_control->setEnabled(false);
        return;
    }
    m_controlLine.append(buf, n);
    qsizetype eol;
    // Each complete line is handled in turn: a trailing CR is stripped, blank lines are skipped,
    // and each command writes one answer line to standard output. A trailing partial line waits
    // for more input.
    while ((eol = m_controlLine.indexOf('\n')) >= 0) {
        std::string line = m_controlLine.left(eol).toStdString();
        m_controlLine.remove(0, eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Trim(line).empty())
            continue;
        const std::string answer = Command(line);
        std::fprintf(stdout, "%s\n", answer.c_str());
        std::fflush(stdout);
    }
    // A partial line longer than 64 KiB is thrown away.
    if (m_controlLine.size() > 64 * 1024)
        m_controlLine.clear();
}

std::string TDealerServer::Command(const std::string& Line)
{
    std::istringstream in(Line);
    std::string cmd;
    in >> cmd;
    // kick ACCOUNT: each trade link of the account gets a session-end message with token 0 and is
    // then closed. The answer counts them, as in "ok kick 80001001 2". A copy of m_links is walked
    // because Close removes the link from it.
    if (cmd == "kick") {
        std::string id;
        if (!(in >> id) || !m_book.FindAccount(id))
            return "error kick: unknown account";
        int n = 0;
        for (const QPointer<TDealerLink>& l : std::vector<QPointer<TDealerLink>>(m_links)) {
            if (!l || l->Kind() != TLinkKind::Trade || !SameText(l->CustId, id))
                continue;
            sendTrade(l, 0, tcSessionEnd, {});
            l->Close();
            ++n;
        }
        return "ok kick " + id + " " + std::to_string(n);
    }
    if (cmd == "mail") {
        std::string id, subject, text;
        // mail ACCOUNT SUBJECT TEXT: the subject is one word, and the rest of the line, trimmed,
        // is the text.
        if (!(in >> id >> subject))
            return "error mail: expected ACCOUNT SUBJECT TEXT";
        std::getline(in, text);
        if (!m_book.SendMail(id, subject, Trim(text)))
            return "error mail: unknown account";
        return "ok mail " + id;
    }
    if (cmd == "drop") {
        // The count is taken from m_links before dropping. abort leaves each socket unconnected,
        // so Close deletes the link without a grace period.
        const std::size_t n = m_links.size();
        for (const QPointer<TDealerLink>& l : std::vector<QPointer<TDealerLink>>(m_links))
            if (l) {
                l->Socket()->abort();
                l->Close();
            }
        return "ok drop " + std::to_string(n);
    }
    if (cmd == "price") {
        std::string symbol, bidText, askText;
        if (!(in >> symbol >> bidText >> askText))
            return "error price: expected SYMBOL BID ASK";
        TTickRec t;
        // Unparsable prices become 0 and are left for Force to refuse. An accepted price goes to
        // the book and is published at once, even while paused.
        if (!m_feed.Force(symbol, StrToFloatDef(bidText, 0), StrToFloatDef(askText, 0), t))
            return "error price: unknown symbol or bad prices";
        m_book.ApplyQuote(t);
        publish({ t });
        return "ok price " + symbol;
    }
    if (cmd == "charts")
        return "ok charts " + std::to_string(m_chartRequests);
    if (cmd == "pause") {
        m_paused = true;
        return "ok pause";
    }
    if (cmd == "resume") {
        m_paused = false;
        return "ok resume";
    }
    if (cmd == "quit") {
        // Quit runs on the event loop's next turn, so this answer is printed and flushed first.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return "ok quit";
    }
    return "error unknown command: " + cmd;
}

} // namespace zeb::dealer
