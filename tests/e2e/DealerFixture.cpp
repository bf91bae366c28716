#include "DealerFixture.h"

#include "Public/Utils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zeb::e2e {

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "e2e_tests";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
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

bool pumpUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.setSingleShot(true);
    while (!Done()) {
        const qint64 left = TimeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (!wake.isActive())
            wake.start(static_cast<int>(std::min<qint64>(left, 50)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// ---------------------------------------------------------------- process

TDealerProcess::~TDealerProcess()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.write("quit\n");
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    if (!m_accountsFile.empty())
        std::remove(m_accountsFile.c_str());
}

bool TDealerProcess::readLine(std::string& Line, int TimeoutMs)
{
    const bool ok = pumpUntil(
        [this] {
            return m_proc.canReadLine() || (m_proc.state() == QProcess::NotRunning && !m_proc.canReadLine());
        },
        TimeoutMs);
    if (!ok || !m_proc.canReadLine())
        return false;
    Line = m_proc.readLine().trimmed().toStdString();
    return true;
}

bool TDealerProcess::Start(const std::string& Accounts, const QStringList& Extra, std::string& Error)
{
    QStringList args { "--trade-port", "0", "--tick-port", "0", "--data-port", "0" };
    if (!Accounts.empty()) {
        char name[] = "/tmp/zeb-dealer-accounts-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) {
            Error = "cannot create the accounts file";
            return false;
        }
        ::close(fd);
        m_accountsFile = name;
        std::ofstream(m_accountsFile) << Accounts;
        args << "--accounts" << QString::fromStdString(m_accountsFile);
    }
    args << Extra;
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc.start(ZEB_DEALER, args);
    if (!m_proc.waitForStarted(10000)) {
        Error = "zeb-dealer did not start: " + m_proc.errorString().toStdString();
        return false;
    }
    std::string line;
    if (!readLine(line, 20000)
        || std::sscanf(line.c_str(), "listening trade %d tick %d data %d", &TradePort, &TickPort, &DataPort)
            != 3) {
        Error = "unexpected first line: " + line;
        return false;
    }
    // One line per account follows; the accounts file says how many.
    std::istringstream lines(Accounts);
    int expected = 0;
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l[0] != '#')
            ++expected;
    for (int i = 0; i < (expected > 0 ? expected : 3); ++i) {
        if (!readLine(line, 5000) || line.rfind("account ", 0) != 0) {
            Error = "unexpected account line: " + line;
            return false;
        }
        AccountLines.push_back(line);
    }
    return true;
}

std::string TDealerProcess::Command(const std::string& Line)
{
    m_proc.write((Line + "\n").c_str());
    std::string answer;
    return readLine(answer, 5000) ? answer : std::string("(no answer)");
}

// ---------------------------------------------------------------- clients

TTradeClient::TTradeClient(int Port)
    : m_client(std::make_unique<TIPClientTrading>())
{
    m_client->RemoteHost = "127.0.0.1";
    m_client->RemotePort = Port;
    m_client->Compress = true;
    m_client->TimeOut = 5000;
    m_client->OnPushData = [this](TIPClientTrading*, uint16_t Code, int Len, const uint8_t* Data) {
        m_pushes.push_back(
            { Code, std::string(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(Len)) });
    };
}

TTradeClient::~TTradeClient()
{
    m_client->SetConnected(false);
}

bool TTradeClient::Connect()
{
    m_client->SetConnected(true);
    return m_client->Connected();
}

int32_t TTradeClient::Login(const std::string& Id, const std::string& Password, int32_t Type, uint16_t Code)
{
    TCustomerItem c;
    c.CustId = Id;
    c.password = PasswordDigest(Password);
    c.itype = Type;
    uint16_t replyCode = 0;
    std::string reply;
    if (!Request(Code, encodeItem(c), replyCode, reply))
        return -1;
    if (replyCode == 103) {
        CustId = Id;
        return 0;
    }
    return errorCodeOf(reply);
}

bool TTradeClient::Request(uint16_t Code, const std::string& Payload, uint16_t& ReplyCode, std::string& Reply)
{
    int len = 0;
    const uint8_t* data = nullptr;
    if (!m_client->SendData(Code, Payload.data(), static_cast<int>(Payload.size()), len, data, ReplyCode))
        return false;
    Reply.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
    return true;
}

bool TTradeClient::Post(uint16_t Code, const std::string& Payload)
{
    return m_client->PostData(Code, Payload.data(), static_cast<int>(Payload.size()));
}

bool TTradeClient::WaitPush(uint16_t Code, TPush& Push, int TimeoutMs)
{
    auto find = [&] {
        for (std::size_t i = 0; i < m_pushes.size(); ++i) {
            if (m_pushes[i].Code == Code) {
                Push = m_pushes[i];
                m_pushes.erase(m_pushes.begin(), m_pushes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return true;
            }
        }
        return false;
    };
    bool found = false;
    pumpUntil([&] { return (found = find()); }, TimeoutMs);
    return found;
}

std::string encodeItem(const TCollectionItemEx& Item)
{
    TMemoryStream s;
    Item.WriteToStream(s);
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Size());
}

int32_t errorCodeOf(const std::string& Payload)
{
    if (Payload.size() < 4)
        return -2;
    const auto* p = reinterpret_cast<const uint8_t*>(Payload.data());
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool decodeReceipt(const std::string& Payload, TReceipt& R)
{
    if (Payload.size() != 24)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(Payload.data());
    std::size_t n = 0;
    while (n < 12 && p[n] != 0)
        ++n;
    R.BillId.assign(Payload.data(), n);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[12 + i];
    std::memcpy(&R.Price, &bits, 8);
    R.Status = static_cast<uint16_t>(p[20] | p[21] << 8);
    R.MessageId = static_cast<uint16_t>(p[22] | p[23] << 8);
    return true;
}

} // namespace zeb::e2e
