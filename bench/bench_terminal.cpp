// The whole terminal under a quote flood: the real main window on the
// offscreen platform, logged in to a zeb-dealer that walks its 7 products at
// the argument's quotes a second in all (--rate is per product; the
// terminal lists 6 of them, so it gets 6/7 of the rate), measured over
// ZEB_BENCH_SECONDS (10) once the window is up, ZEB_BENCH_REPEATS (3) runs a
// rate. A position in each product makes every quote move the position and
// account grids and the account line; the first product's chart is open.
//
// Figures:
//  - cpu_share: CPU time of this process (the terminal; everything it does
//    runs on its GUI thread) over the wall time of the stretch;
//  - applied / sent: quote records the terminal's quote store handed to its
//    observers, against the records the dealer sent in the same stretch;
//  - delay p50/p99: from the dealer's send of a quote to the first paint of
//    the quote list that shows that quote's row at that quote or a newer one.
//
// How a delay is taken: the dealer writes each walk quote as it sends it
// (--quote-log: monotonic nanoseconds, symbol, Bid). The walk starts only once
// the window is up and an observer of our own, the store's first listener,
// counts the records each product has received; TCP keeps them in
// order, so the n-th record of a product here is the n-th line of that product
// in the log. When the quote list's viewport is painted, every row inside the
// painted region is noted with the time, the product's count and the Bid
// text the cell holds. Afterwards each logged quote gets the time of the first
// such paint whose count reached it, and the Bid text is checked against the
// logged Bid of that count ("stale" counts a row painted with another price:
// the screen would be behind the model).

#include "app/AppLogin.h"
#include "app/AppState.h"
#include "app/AppWidgets.h"
#include "app/Explorer.h"
#include "views/QMRateGrid.h"

#include "Public/ClientConfig.h"
#include "Public/Utils.h"
#include "model/CustBills.h"
#include "model/Products.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"
#include "model/TickContainer.h"
#include "net/ClientTrading.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zeb {
namespace {

const QString kDealer = QStringLiteral(ZEB_BINARY_DIR "/bin/zeb-dealer");
constexpr const char* kUser = "BENCH1";
constexpr const char* kPassword = "pw";
constexpr int kProducts = 7;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool pumpUntil(const std::function<bool()>& Done, int Ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() >= Ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double percentile(std::vector<double> V, double P)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[std::min(V.size() - 1, static_cast<std::size_t>(P * static_cast<double>(V.size() - 1) + 0.5))];
}

class TNoBoxes : public IMessageBoxes {
public:
    void ShowInfo(void*, std::string_view) override { }
    bool AskYesNo(void*, std::string_view) override { return false; }
};

struct TPaintNote {
    int64_t Ns;
    long Count;
    QString Bid;
};

// Notes the rows of the quote list that each paint of its viewport covers.
class TPaintSpy : public QObject {
public:
    TPaintSpy(TQMRateGrid* Grid, std::map<std::string, long>& Counts)
        : m_grid(Grid)
        , m_counts(Counts)
    {
    }
    std::map<std::string, std::vector<TPaintNote>> Notes;
    std::map<std::string, int> Digits;

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() != QEvent::Paint)
            return false;
        const int64_t t = nowNs();
        const QRegion& region = static_cast<QPaintEvent*>(E)->region();
        for (int row = 0; row < m_grid->RowCount(); ++row) {
            const QRect cell = m_grid->visualRect(m_grid->model()->index(row, 2));
            if (!region.intersects(cell))
                continue;
            const TQMRateGrid::TRateRow r = m_grid->Row(row);
            const auto c = m_counts.find(r.Symbol);
            if (c == m_counts.end())
                continue;
            Digits[r.Symbol] = r.Digit;
            Notes[r.Symbol].push_back({ t, c->second, m_grid->Cells(2, row) });
        }
        return false;
    }

private:
    TQMRateGrid* m_grid;
    std::map<std::string, long>& m_counts;
};

struct TSent {
    int64_t Ns;
    double Bid;
};

// Runs of each rate: ZEB_BENCH_REPEATS, else 3 (the machine is shared).
int repeats()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZEB_BENCH_REPEATS", &ok);
    return ok && n > 0 ? n : 3;
}

void BM_TerminalFlood(benchmark::State& State)
{
    const int rate = static_cast<int>(State.range(0));
    const double seconds = qEnvironmentVariableIsSet("ZEB_BENCH_SECONDS")
        ? qEnvironmentVariable("ZEB_BENCH_SECONDS").toDouble()
        : 10.0;
    for (auto _ : State) {
        QTemporaryDir home;
        qputenv("ZEB_HOME", home.path().toUtf8());
        const QString accounts = home.filePath("accounts.txt");
        const QString quoteLog = home.filePath("quotes.log");
        {
            std::ofstream out(accounts.toStdString());
            out << kUser << " " << kPassword << " practice 100000000\n";
        }
        QProcess dealer;
        dealer.setProgram(kDealer);
        dealer.setArguments({ "--trade-port", "0", "--tick-port", "0", "--seed", "7", "--rate",
            QString::number(rate / static_cast<double>(kProducts), 'f', 3), "--accounts", accounts,
            "--quote-log", quoteLog, "--write-distribution", home.filePath("Distribution.dst") });
        dealer.start();
        if (!dealer.waitForStarted(10000) || !dealer.waitForReadyRead(30000)) {
            State.SkipWithError("zeb-dealer did not start");
            return;
        }
        std::istringstream first(dealer.readLine().toStdString());
        std::string w;
        int trade = 0, tick = 0, data = 0;
        first >> w >> w >> trade >> w >> tick >> w >> data;
        if (trade == 0) {
            State.SkipWithError("zeb-dealer printed no ports");
            return;
        }
        auto command = [&](const char* Line) {
            dealer.write(QByteArray(Line) + "\n");
            dealer.waitForBytesWritten(1000);
        };
        // The walk waits until the window is up and counted.
        command("pause");

        DebugMode = true;
        TNoBoxes boxes;
        SetMessageBoxes(&boxes);
        TClientConfig config;
        config.Load();
        config.ZEB_Host = "127.0.0.1";
        config.Trade_Port = trade;
        config.Tick_Port = tick;
        config.TickCenter_Host = "127.0.0.1";
        config.TickCenter_Port = data;
        config.ProxyIs = 0;
        TSoftDistribution dist;
        dist.LoadDistribution(home.filePath("Distribution.dst").toStdString());
        TSYSResources res;
        res.LoadResources();
        TAppSession session(&config, &dist, &res);
        auto state = std::make_unique<TSessionState>(session);
        SetApp(state.get());
        std::string err;
        int server = 0, line = 0;
        if (!state->Login(kUser, kPassword, err, server, line, 0) || !state->LoadAccount(err, {}, {}, {})) {
            State.SkipWithError(("login: " + err).c_str());
            return;
        }
        // A position in every open product, so that each quote moves the
        // positions, the account grid and the account line too.
        for (int i = 0; i < state->Products->Count(); ++i) {
            const TProductItem* p = state->Products->Items(i);
            if (p->State != 1 || p->CanTrade != 1)
                continue;
            TCustBillItem bill;
            bill.CustId = kUser;
            bill.Symbol = p->Symbol;
            bill.itype = 1;
            bill.Qty = 1;
            bill.Price = p->Ask;
            bill.stype = "MO";
            const int before = state->Positions->Count();
            if (state->Trading->SendNewOrder(bill, err))
                pumpUntil([&] { return state->Positions->Count() > before; }, 5000);
        }

        {
            // The counter is the first listener: a record is counted before
            // anything of the window sees it.
            std::map<std::string, long> counts;
            for (int i = 0; i < state->Products->Count(); ++i)
                counts[state->Products->Items(i)->Symbol] = 0;
            TTickUpdateObserver counter;
            counter.OnUpdateTick = [&counts](TTickUpdateObserver*, const TTickRec& Tick) {
                const auto c = counts.find(std::string(Tick.SymbolView()));
                if (c != counts.end())
                    ++c->second;
            };
            state->TickContainer->AddListener(&counter);
            TfrmExplorer window;
            window.resize(1280, 900);
            window.show();
            window.StartupTimer();
            pumpUntil([] { return false; }, 1500); // the chart's history, the first paints

            TPaintSpy spy(window.RateGrid, counts);
            window.RateGrid->viewport()->installEventFilter(&spy);
            for (auto& c : counts)
                c.second = 0;
            // A quote the walk made before it read "pause" was sent before
            // the counting began.
            const int64_t resumed = nowNs();
            command("resume");
            pumpUntil([] { return false; }, 1000); // up to speed
            const int64_t from = nowNs();
            const double cpu0 = cpuSeconds();
            long applied0 = 0;
            for (const auto& c : counts)
                applied0 += c.second;
            pumpUntil([] { return false; }, static_cast<int>(seconds * 1000));
            const int64_t to = nowNs();
            const double cpu1 = cpuSeconds();
            long applied1 = 0;
            for (const auto& c : counts)
                applied1 += c.second;
            command("pause");
            pumpUntil([] { return false; }, 500); // what is under way arrives and is painted
            long appliedAll = 0;
            for (const auto& c : counts)
                appliedAll += c.second;
            window.RateGrid->viewport()->removeEventFilter(&spy);
            state->TickContainer->RemoveListener(&counter);
            command("quit");
            dealer.waitForFinished(5000);

            std::map<std::string, std::vector<TSent>> sent;
            {
                std::ifstream in(quoteLog.toStdString());
                int64_t ns = 0;
                std::string symbol;
                double bid = 0;
                while (in >> ns >> symbol >> bid)
                    if (ns >= resumed)
                        sent[symbol].push_back({ ns, bid });
            }
            long sentAll = 0, sentWindow = 0, stale = 0, unseen = 0;
            std::vector<double> delays;
            int products = 0;
            for (const auto& [symbol, quotes] : sent) {
                if (!counts.contains(symbol)) {
                    if (qEnvironmentVariableIsSet("ZEB_BENCH_DEBUG"))
                        std::fprintf(stderr, "not a product of the terminal: %s\n", symbol.c_str());
                    continue;
                }
                ++products;
                sentAll += static_cast<long>(quotes.size());
                const std::vector<TPaintNote>& notes = spy.Notes[symbol];
                const double unit = std::pow(10.0, -spy.Digits[symbol]);
                std::size_t next = 0, k = 0;
                for (const TPaintNote& n : notes) {
                    const std::size_t upTo
                        = std::min<std::size_t>(static_cast<std::size_t>(n.Count), quotes.size());
                    if (upTo > next && std::fabs(n.Bid.toDouble() - quotes[upTo - 1].Bid) > unit / 2) {
                        if (qEnvironmentVariableIsSet("ZEB_BENCH_DEBUG") && stale < 20)
                            std::fprintf(stderr,
                                "stale %s count %ld shown %s logged %.10g prev %.10g next %.10g\n",
                                symbol.c_str(), n.Count, qPrintable(n.Bid), quotes[upTo - 1].Bid,
                                upTo > 1 ? quotes[upTo - 2].Bid : 0.0,
                                upTo < quotes.size() ? quotes[upTo].Bid : 0.0);
                        ++stale;
                    }
                    for (; next < upTo; ++next)
                        if (quotes[next].Ns >= from && quotes[next].Ns < to)
                            delays.push_back(static_cast<double>(n.Ns - quotes[next].Ns) / 1e6);
                }
                for (k = next; k < quotes.size(); ++k)
                    if (quotes[k].Ns >= from && quotes[k].Ns < to)
                        ++unseen;
                for (const TSent& q : quotes)
                    sentWindow += q.Ns >= from && q.Ns < to ? 1 : 0;
            }

            const double wall = static_cast<double>(to - from) / 1e9;
            State.SetIterationTime(wall);
            State.counters["cpu_share"] = (cpu1 - cpu0) / wall;
            State.counters["sent_per_s"] = static_cast<double>(sentWindow) / wall;
            State.counters["applied_per_s"] = static_cast<double>(applied1 - applied0) / wall;
            State.counters["applied_all"] = static_cast<double>(appliedAll);
            State.counters["sent_all"] = static_cast<double>(sentAll);
            State.counters["delay_p50_ms"] = percentile(delays, 0.50);
            State.counters["delay_p99_ms"] = percentile(delays, 0.99);
            State.counters["products"] = products;
            State.counters["never_shown"] = static_cast<double>(unseen);
            State.counters["stale_paints"] = static_cast<double>(stale);
        }
        state->ConnectQuotes(false);
        SetApp(nullptr);
        state.reset();
        SetMessageBoxes(nullptr);
    }
}

BENCHMARK(BM_TerminalFlood)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Repetitions(repeats())
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace zeb

int main(int argc, char** argv)
{
    // Each run's line as it ends: a sitting can take minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zeb::TZebApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
