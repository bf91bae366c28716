/*
 * Implements the helpers of the zeb-cli tests: one-shot runs of zeb-cli that collect exit code,
 * stdout and stderr; a background run that splits stdout into lines as it arrives; and a TCP relay
 * placed between zeb-cli and the dealer. Every wait runs the Qt event loop through pumpUntil, so a
 * relay living in the test process keeps forwarding while zeb-cli runs. Both kinds of run take
 * their environment from a TProgramHome folder. The relay forwards bytes both ways, after an
 * optional delay, and decodes the client's frames only to record their message codes.
 */
#include "CliSupport.h"

#include "net/Framing.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

namespace zeb::clitest {

namespace {

// Registers the Qt environment once for the whole test program during static initialisation; the
// variable itself is never read.
[[maybe_unused]] ::testing::Environment* const g_qtEnv
    = ::testing::AddGlobalTestEnvironment(new test::TQtEnvironment("cli_tests"));

} // namespace

// ---- zeb-cli ----

std::vector<std::string> TCliResult::Lines() const
{
    // Splits Out on '\n' and drops empty lines, so "a\n\nb\n" gives {"a", "b"}; a '\r' before a
    // newline stays in its line.
    std::vector<std::string> out;
    std::istringstream in(Out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            out.push_back(l);
    return out;
}

QStringList connection(const TDealer& Dealer, const TAccount& Account, const std::string& Password)
{
    // An empty Password means the account's own; live accounts also get --live.
    QStringList args { "--trade-port", QString::number(Dealer.TradePort), "--tick-port",
        QString::number(Dealer.TickPort), "--data-port", QString::number(Dealer.DataPort), "--user",
        QString::fromStdString(Account.Id), "--password",
        QString::fromStdString(Password.empty() ? Account.Password : Password) };
    if (Account.Type == "live")
        args << "--live";
    return args;
}

namespace {

void prepare(QProcess& P, const test::TProgramHome& Home, const QStringList& Args)
{
#ifdef ZEB_CLI
    // Without ZEB_CLI the program stays unset.
    P.setProgram(ZEB_CLI);
#endif
    P.setArguments(Args);
    P.setProcessEnvironment(Home.Environment());
}

} // namespace

TCliResult runCli(const QStringList& Args, int Ms)
{
    // A temporary home that is removed when this call returns.
    const test::TProgramHome home;
    return runCli(Args, home, {}, Ms);
}

TCliResult runCli(
    const QStringList& Args, const test::TProgramHome& Home, const QProcessEnvironment& Env, int Ms)
{
    TCliResult r;
    QProcess p;
    prepare(p, Home, Args);
    // Env is laid over the home's environment, so a key in both takes Env's value.
    QProcessEnvironment env = p.processEnvironment();
    env.insert(Env);
    p.setProcessEnvironment(env);
    p.start();
    // Run the event loop while waiting: the relays of a test live in it.
    pumpUntil([&] { return p.state() == QProcess::NotRunning; }, Ms);
    // On timeout the process is killed and given 3 s to end. Err then starts with "timed out" and
    // Exit is -1, since a killed process has no normal exit.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(3000);
        r.Err = "timed out\n";
    }
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err += p.readAllStandardError().toStdString();
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

TCliProcess::TCliProcess(const QStringList& Args)
{
    prepare(m_proc, m_home, Args);
    // The stdout handler is connected before the start, so no output arrives unread.
    QObject::connect(&m_proc, &QProcess::readyReadStandardOutput, [this] { read(); });
    m_proc.start();
}

TCliProcess::~TCliProcess()
{
    // A process still running at destruction is killed and given up to 3 s to end.
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

void TCliProcess::read()
{
    // Complete lines move to Lines, and the text after the last newline waits in m_partial:
    // "ab\ncd" adds "ab" and keeps "cd".
    m_partial += m_proc.readAllStandardOutput();
    qsizetype nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        Lines.push_back(m_partial.left(nl).toStdString());
        m_partial.remove(0, nl + 1);
    }
}

bool TCliProcess::WaitLine(const std::string& Text, int Ms)
{
    // Searches every line read so far, including lines that came before this call.
    return pumpUntil(
        [&] {
            for (const std::string& l : Lines)
                if (l.find(Text) != std::string::npos)
                    return true;
            return false;
        },
        Ms);
}

bool TCliProcess::WaitExit(int& Exit, int Ms)
{
    if (!pumpUntil([&] { return m_proc.state() == QProcess::NotRunning; }, Ms))
        return false;
    // A final read takes stdout that came after the last signal; a last line with no newline stays
    // in m_partial.
    read();
    Err = m_proc.readAllStandardError().toStdString();
    Exit = m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
    return true;
}

// ---- relay ----

TRelay::TRelay(const QHostAddress& Address, int Port, const QString& Target, int TargetPort, int DelayMs)
    : m_target(Target)
    , m_targetPort(TargetPort)
    , m_delay(DelayMs)
{
    // Listening() and Port() report the outcome; a Port of 0 lets the system pick a free port.
    m_server.listen(Address, static_cast<quint16>(Port));
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { onConnection(); });
}

TRelay::~TRelay()
{
    m_server.close();
}

void TRelay::onConnection()
{
    // Takes every pending connection. Each gets its own outgoing socket to the target, made a
    // child of the incoming one so it is deleted with it, and its own splitter and frame buffer
    // shared by its handlers.
    while (QTcpSocket* in = m_server.nextPendingConnection()) {
        ++Connections;
        auto* out = new QTcpSocket(in);
        auto splitter = std::make_shared<TTerminatorSplitter>();
        auto frame = std::make_shared<QByteArray>();
        out->connectToHost(m_target, static_cast<quint16>(m_targetPort));
        QPointer<QTcpSocket> pin(in), pout(out);
        // With no delay the bytes are written at once; otherwise a timer writes them after m_delay
        // ms. The QPointer skips the write when the socket was deleted in the meantime.
        auto forward = [this](QPointer<QTcpSocket> To, QByteArray Bytes) {
            if (m_delay <= 0) {
                if (To)
                    To->write(Bytes);
                return;
            }
            QTimer::singleShot(m_delay, this, [To, Bytes] {
                if (To)
                    To->write(Bytes);
            });
        };
        QObject::connect(in, &QTcpSocket::readyRead, this, [this, pin, pout, forward, splitter, frame] {
            // Client bytes go through the splitter only to record codes; the bytes forwarded are
            // the ones read, unchanged.
            const QByteArray bytes = pin->readAll();
            splitter->feed(
                bytes.constData(), bytes.size(), [this, frame](const char* D, qsizetype L, bool Eol) {
                    frame->append(D, L);
                    if (Eol) {
                        QByteArray body = *frame;
                        frame->clear();
                        // A frame counts only if its body is longer than one byte, inflates, and
                        // still has at least six bytes; the code is the little-endian 16-bit value
                        // at offset 4.
                        if (body.size() > 1 && inflateBody(body) == TInflateResult::Ok && body.size() >= 6)
                            Codes.push_back(readLe16(reinterpret_cast<const uint8_t*>(body.constData()) + 4));
                    }
                    return true;
                });
            // Until the target connects, each chunk waits on its own connected handler; the
            // handlers run in the order they were connected, so the chunks keep their order.
            if (pout->state() == QAbstractSocket::ConnectedState)
                forward(pout, bytes);
            else
                QObject::connect(
                    pout, &QTcpSocket::connected, this, [pout, bytes, forward] { forward(pout, bytes); });
        });
        QObject::connect(
            out, &QTcpSocket::readyRead, this, [pin, pout, forward] { forward(pin, pout->readAll()); });
        // When the target closes, the client side is closed too; when the client closes, its
        // socket is deleted later, and the target socket with it.
        QObject::connect(out, &QTcpSocket::disconnected, in, [pin] {
            if (pin)
                pin->disconnectFromHost();
        });
        QObject::connect(in, &QTcpSocket::disconnected, in, [pin] {
            if (pin)
                pin->deleteLater();
        });
    }
}

} // namespace zeb::clitest
