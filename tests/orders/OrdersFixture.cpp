#include "OrdersFixture.h"

#include "app/AppWidgets.h"

#include "net/ClientTrading.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zeb::test {

bool pumpUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void Screenshot(QWidget* W, const std::string& Name)
{
    QDir().mkpath(ZEB_BINARY_DIR "/screenshots");
    W->grab().save(QString::fromStdString(std::string(ZEB_BINARY_DIR "/screenshots/") + Name + ".png"));
}

void OrdersTest::SetUp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "orders_tests";
        static char* argv[] = { name, nullptr };
        static TZebApplication* app = new TZebApplication(argc, argv);
        (void)app;
    }
    ASSERT_TRUE(m_home.isValid());
    ::setenv("ZEB_HOME", m_home.path().toLocal8Bit().constData(), 1);
    {
        std::ofstream(Home("accounts.txt")) << kUser << " " << kPassword << " practice 100000\n";
    }
    m_dealer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Rate 0: no random walk, prices move only when a test forces them.
    m_dealer.start(ZEB_DEALER_EXE,
        { "--trade-port", "0", "--tick-port", "0", "--seed", "7", "--rate", "0", "--accounts",
            QString::fromStdString(Home("accounts.txt")) });
    ASSERT_TRUE(m_dealer.waitForStarted(10000)) << "zeb-dealer: " << m_dealer.errorString().toStdString();
    ASSERT_TRUE(pumpUntil([this] { return m_dealer.canReadLine(); }, 20000));
    const std::string first = m_dealer.readLine().trimmed().toStdString();
    int data = 0;
    ASSERT_EQ(
        std::sscanf(first.c_str(), "listening trade %d tick %d data %d", &m_tradePort, &m_tickPort, &data), 3)
        << first;
    ASSERT_TRUE(pumpUntil([this] { return m_dealer.canReadLine(); }, 5000));
    m_dealer.readLine();

    DebugMode = true;
    SetMessageBoxes(&m_boxes);
    m_config = std::make_unique<TClientConfig>();
    m_config->Load();
    m_config->ZEB_Host = "127.0.0.1";
    m_config->Trade_Port = m_tradePort;
    m_config->Tick_Port = m_tickPort;
    m_config->ProxyIs = 0;
    m_dist = std::make_unique<TSoftDistribution>();
    m_res = std::make_unique<TSYSResources>();
    m_res->LoadResources();
    m_session = std::make_unique<TAppSession>(m_config.get(), m_dist.get(), m_res.get());
    m_state = std::make_unique<TSessionState>(*m_session);
    SetApp(m_state.get());

    std::string err;
    int server = 0;
    int line = 0;
    ASSERT_TRUE(m_state->Login(kUser, kPassword, err, server, line, 0)) << err;
    ASSERT_TRUE(m_state->LoadAccount(err, {}, {}, {})) << err;
    m_state->RegisterQuoteListeners();
    m_state->ConnectQuotes(true);
    SetPrice("EURUSD", 1.2048, 1.2050);
}

void OrdersTest::TearDown()
{
    SetApp(nullptr);
    m_state.reset();
    m_session.reset();
    SetMessageBoxes(nullptr);
    TZebApplication::SetLogExceptions(false);
    if (m_dealer.state() != QProcess::NotRunning) {
        m_dealer.write("quit\n");
        if (!m_dealer.waitForFinished(3000)) {
            m_dealer.kill();
            m_dealer.waitForFinished(3000);
        }
    }
    ::unsetenv("ZEB_HOME");
    DebugMode = false;
}

std::string OrdersTest::DealerCommand(const std::string& Line)
{
    m_dealer.write((Line + "\n").c_str());
    std::string answer;
    if (pumpUntil([this] { return m_dealer.canReadLine(); }, 5000))
        answer = m_dealer.readLine().trimmed().toStdString();
    return answer;
}

void OrdersTest::SetPrice(const std::string& Symbol, double Bid, double Ask)
{
    char line[128];
    std::snprintf(line, sizeof line, "price %s %.6f %.6f", Symbol.c_str(), Bid, Ask);
    ASSERT_EQ(DealerCommand(line), "ok price " + Symbol);
    ASSERT_TRUE(pumpUntil([&] {
        TProductItem* p = Product(Symbol);
        return p && std::fabs(p->Bid - Bid) < 1e-9 && std::fabs(p->Ask - Ask) < 1e-9;
    })) << "quote of "
        << Symbol << " did not arrive";
}

TProductItem* OrdersTest::Product(const std::string& Symbol)
{
    TProductItem* p = nullptr;
    m_session->Products.FindProduct(Symbol, p);
    return p;
}

std::string OrdersTest::PlaceOrder(const std::string& Symbol, int Side, int32_t Qty, const char* Stype,
    double OpenPrice, double Stop, double Limit)
{
    TProductItem* p = Product(Symbol);
    if (!p)
        return {};
    TCustBills& list = std::string(Stype) == kStypeMarket ? m_session->Positions : m_session->PendingOrders;
    std::vector<std::string> before;
    for (int i = 0; i < list.Count(); ++i)
        before.push_back(list.Items(i)->BillId);
    TCustBillItem b;
    b.Symbol = Symbol;
    b.CustId = m_session->Customer.CustId;
    b.itype = Side;
    b.stype = Stype;
    b.Qty = Qty;
    b.UnitSize = static_cast<int32_t>(m_session->Customer.LotFactor() * p->DAmount);
    b.Amount = Qty * b.UnitSize;
    b.OpenPrice = OpenPrice != 0 ? OpenPrice : p->BidOrAsk(Side == kSell);
    b.Stop = Stop;
    b.Limit = Limit;
    b.dUnit = p->dUnit;
    b.Leverage = m_session->Customer.Leverage;
    b.State = std::string(Stype) == kStypeMarket ? kBillOpen : kBillPending;
    std::string err;
    if (!m_session->Trading->SendNewOrder(b, err))
        return {};
    std::string found;
    pumpUntil([&] {
        for (int i = 0; i < list.Count(); ++i) {
            const std::string& id = list.Items(i)->BillId;
            if (std::find(before.begin(), before.end(), id) == before.end()) {
                found = id;
                return true;
            }
        }
        return false;
    });
    return found;
}

TCustBillItem* OrdersTest::Position(const std::string& BillId)
{
    TCustBillItem* b = nullptr;
    m_session->Positions.FindBill(BillId, b);
    return b;
}

TCustBillItem* OrdersTest::Pending(const std::string& BillId)
{
    TCustBillItem* b = nullptr;
    m_session->PendingOrders.FindBill(BillId, b);
    return b;
}

std::string OrdersTest::Home(const std::string& File) const
{
    return (m_home.path() + "/" + QString::fromStdString(File)).toStdString();
}

} // namespace zeb::test
