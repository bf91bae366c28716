#include "CliSupport.h"

#include "net/Framing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

namespace zeb::clitest {

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "cli_tests";
        static char* argv[] = { name, nullptr };
        m_app = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QCoreApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_qtEnv
    = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace

bool pumpUntil(const std::function<bool()>& Done, int Ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() >= Ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// ---- dealer ----

TDealer::~TDealer()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.write("quit\n");
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
}

bool TDealer::readLine(std::string& Line, int Ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_proc.canReadLine()) {
        if (clock.elapsed() > Ms || m_proc.state() == QProcess::NotRunning)
            return false;
        m_proc.waitForReadyRead(50);
    }
    Line = m_proc.readLine().trimmed().toStdString();
    return true;
}

bool TDealer::Start(const QStringList& Extra, std::string& Error)
{
#ifndef ZEB_DEALER
    Error = "zeb-dealer is not built";
    return false;
#else
    m_proc.setProcessChannelMode(QProcess::SeparateChannels);
    m_proc.setProgram(ZEB_DEALER);
    m_proc.setArguments(QStringList { "--trade-port", "0", "--tick-port", "0", "--seed", "7" } + Extra);
    m_proc.start();
    if (!m_proc.waitForStarted(10000)) {
        Error = "zeb-dealer did not start";
        return false;
    }
    std::string line;
    if (!readLine(line, 30000)) {
        Error = "zeb-dealer printed nothing: " + m_proc.readAllStandardError().toStdString();
        return false;
    }
    std::istringstream in(line);
    std::string w1, w2, w3, w4;
    if (!(in >> w1 >> w2 >> TradePort >> w3 >> TickPort >> w4 >> DataPort) || w1 != "listening") {
        Error = "unexpected first line: " + line;
        return false;
    }
    // The account lines follow at once.
    while (m_proc.canReadLine() || m_proc.waitForReadyRead(300)) {
        if (!readLine(line, 1000))
            break;
        std::istringstream a(line);
        std::string k1, k2, k3;
        TAccount acc;
        if (a >> k1 >> acc.Id >> k2 >> acc.Password >> k3 >> acc.Type && k1 == "account")
            Accounts.push_back(acc);
    }
    return !Accounts.empty();
#endif
}

std::string TDealer::Command(const std::string& Line)
{
    m_proc.write((Line + "\n").c_str());
    m_proc.waitForBytesWritten(1000);
    std::string answer;
    while (readLine(answer, 10000))
        if (answer.rfind("ok", 0) == 0 || answer.rfind("error", 0) == 0)
            return answer;
    return {};
}

const TAccount* TDealer::First(const std::string& Type) const
{
    for (const TAccount& a : Accounts)
        if (a.Type == Type)
            return &a;
    return nullptr;
}

// ---- zeb-cli ----

std::vector<std::string> TCliResult::Lines() const
{
    std::vector<std::string> out;
    std::istringstream in(Out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            out.push_back(l);
    return out;
}

QStringList connection(const TDealer& Dealer, const TAccount& Account, const std::string& Password)
{
    QStringList args { "--trade-port", QString::number(Dealer.TradePort), "--tick-port",
        QString::number(Dealer.TickPort), "--data-port", QString::number(Dealer.DataPort), "--user",
        QString::fromStdString(Account.Id), "--password",
        QString::fromStdString(Password.empty() ? Account.Password : Password) };
    if (Account.Type == "live")
        args << "--live";
    return args;
}

namespace {

void prepare(QProcess& P, const QTemporaryDir& Home, const QStringList& Args)
{
#ifdef ZEB_CLI
    P.setProgram(ZEB_CLI);
#endif
    P.setArguments(Args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEB_HOME", Home.path());
    P.setProcessEnvironment(env);
}

} // namespace

TCliResult runCli(const QStringList& Args, int Ms)
{
    TCliResult r;
    QTemporaryDir home;
    QProcess p;
    prepare(p, home, Args);
    p.start();
    // Run the event loop while waiting: the relays of a test live in it.
    pumpUntil([&] { return p.state() == QProcess::NotRunning; }, Ms);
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
    QObject::connect(&m_proc, &QProcess::readyReadStandardOutput, [this] { read(); });
    m_proc.start();
}

TCliProcess::~TCliProcess()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

void TCliProcess::read()
{
    m_partial += m_proc.readAllStandardOutput();
    qsizetype nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        Lines.push_back(m_partial.left(nl).toStdString());
        m_partial.remove(0, nl + 1);
    }
}

bool TCliProcess::WaitLine(const std::string& Text, int Ms)
{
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
    m_server.listen(Address, static_cast<quint16>(Port));
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { onConnection(); });
}

TRelay::~TRelay()
{
    m_server.close();
}

void TRelay::onConnection()
{
    while (QTcpSocket* in = m_server.nextPendingConnection()) {
        ++Connections;
        auto* out = new QTcpSocket(in);
        auto splitter = std::make_shared<TTerminatorSplitter>();
        auto frame = std::make_shared<QByteArray>();
        out->connectToHost(m_target, static_cast<quint16>(m_targetPort));
        QPointer<QTcpSocket> pin(in), pout(out);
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
            const QByteArray bytes = pin->readAll();
            splitter->feed(
                bytes.constData(), bytes.size(), [this, frame](const char* D, qsizetype L, bool Eol) {
                    frame->append(D, L);
                    if (Eol) {
                        QByteArray body = *frame;
                        frame->clear();
                        if (body.size() > 1 && inflateBody(body) == TInflateResult::Ok && body.size() >= 6)
                            Codes.push_back(readLe16(reinterpret_cast<const uint8_t*>(body.constData()) + 4));
                    }
                    return true;
                });
            if (pout->state() == QAbstractSocket::ConnectedState)
                forward(pout, bytes);
            else
                QObject::connect(
                    pout, &QTcpSocket::connected, this, [pout, bytes, forward] { forward(pout, bytes); });
        });
        QObject::connect(
            out, &QTcpSocket::readyRead, this, [pin, pout, forward] { forward(pin, pout->readAll()); });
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
