// Many zeb-cli sessions against one zeb-dealer: logins per second and the
// latency of a quote from the dealer to the clients' output (p50, p99).
// The one-session run is the baseline of the same run.
//
// Each session is a `zeb-cli quotes` process with an account of its own. The
// logins are timed from the start of the processes to the first quote line of
// the last of them. Then the random walk is paused and marker quotes are
// forced with the control command `price`; a sample is the time from the
// command to the line of that price in one client's output.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const QString kBin = QStringLiteral(ZEB_BINARY_DIR "/bin/");
constexpr const char* kSymbol = "XAUUSD";
constexpr int kMarkers = 20;

// Runs the Qt event loop in 2 ms slices until Done returns true or Ms milliseconds pass, so the
// QProcess signals fire and the sessions' lines fill in; Done is checked before every slice.
void pumpUntil(const std::function<bool()>& Done, int Ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < Ms) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// One client process and its output cut into lines: Partial keeps the bytes after the last
// newline, FirstLine turns true at the first whole line and stays so, and Fresh gathers whole
// lines until the marker loop clears it.
struct TSession {
    std::unique_ptr<QProcess> Proc;
    QByteArray Partial;
    bool FirstLine = false;
    std::string LastLine;
    std::vector<std::string> Fresh; // lines since the last marker
};

// Nearest-rank percentile of a copy of V, the index P×(n−1) rounded: for 20 samples and P 0.99,
// 0.99×19+0.5 = 19.31, index 19, the largest; no samples give 0.
double percentile(std::vector<double> V, double P)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    const std::size_t i = std::min(V.size() - 1, static_cast<std::size_t>(P * (V.size() - 1) + 0.5));
    return V[i];
}

void BM_DealerSessions(benchmark::State& State)
{
    const int sessions = static_cast<int>(State.range(0));
    for (auto _ : State) {
        QTemporaryDir dir;
        const QString accounts = dir.filePath("accounts.txt");
        {
            std::ofstream out(accounts.toStdString());
            for (int i = 0; i < sessions; ++i)
                out << 70000000 + i << " pw practice\n";
        }
        QProcess dealer;
        dealer.setProgram(kBin + "zeb-dealer");
        // Port 0 for both ports; the real ports are read from the dealer's first output line.
        dealer.setArguments({ "--trade-port", "0", "--tick-port", "0", "--seed", "3", "--rate", "2",
            "--accounts", accounts });
        dealer.start();
        if (!dealer.waitForStarted(10000) || !dealer.waitForReadyRead(30000)) {
            State.SkipWithError("zeb-dealer did not start");
            return;
        }
        std::istringstream first(dealer.readLine().toStdString());
        std::string w;
        int trade = 0, tick = 0;
        // Reads the line as word, word, trade port, word, tick port; a line of another shape
        // leaves trade at 0, which is caught below.
        first >> w >> w >> trade >> w >> tick;
        if (trade == 0) {
            State.SkipWithError("zeb-dealer printed no ports");
            return;
        }
        auto command = [&](const std::string& Line) {
            dealer.write((Line + "\n").c_str());
            dealer.waitForBytesWritten(1000);
        };

        // Sized once and never grown, so the references each output handler captures stay valid.
        std::vector<TSession> all(static_cast<std::size_t>(sessions));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every client gets the temporary directory as ZEB_HOME.
        env.insert("ZEB_HOME", dir.path());
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < sessions; ++i) {
            TSession& s = all[static_cast<std::size_t>(i)];
            s.Proc = std::make_unique<QProcess>();
            s.Proc->setProcessEnvironment(env);
            s.Proc->setProgram(kBin + "zeb-cli");
            s.Proc->setArguments({ "quotes", "--count", "100000000", "--seconds", "600", "--trade-port",
                QString::number(trade), "--tick-port", QString::number(tick), "--user",
                QString::number(70000000 + i), "--password", "pw" });
            QObject::connect(s.Proc.get(), &QProcess::readyReadStandardOutput, [&s] {
                s.Partial += s.Proc->readAllStandardOutput();
                qsizetype nl;
                while ((nl = s.Partial.indexOf('\n')) >= 0) {
                    s.Fresh.push_back(s.Partial.left(nl).toStdString());
                    s.Partial.remove(0, nl + 1);
                    s.FirstLine = true;
                }
            });
            s.Proc->start();
        }
        auto allHave
            = [&](const std::function<bool(TSession&)>& F) { return std::all_of(all.begin(), all.end(), F); };
        // Waits up to 300 s for every client's first line; loggedIn may be lower than sessions if
        // some never print.
        pumpUntil([&] { return allHave([](TSession& s) { return s.FirstLine; }); }, 300000);
        const double loginSeconds = clock.elapsed() / 1000.0;
        const int loggedIn = static_cast<int>(
            std::count_if(all.begin(), all.end(), [](TSession& s) { return s.FirstLine; }));

        // With the walk paused, the 300 ms pump lets quotes already on their way reach the clients
        // before the first marker.
        command("pause");
        pumpUntil([] { return false; }, 300);
        std::vector<double> latency;
        for (int k = 0; k < kMarkers; ++k) {
            for (TSession& s : all)
                s.Fresh.clear();
            char bid[32], ask[32];
            // Each marker has its own price, so its line is unique: k 3 gives Bid 1703.25 and the
            // search text "Bid":1703.25, in the client's output.
            std::snprintf(bid, sizeof bid, "%d.25", 1700 + k);
            std::snprintf(ask, sizeof ask, "%d.75", 1700 + k);
            const std::string marker = std::string("\"Bid\":") + bid + ",";
            std::vector<bool> seen(all.size(), false);
            QElapsedTimer sent;
            sent.start();
            command(std::string("price ") + kSymbol + " " + bid + " " + ask);
            // A session's sample is taken at the first check that finds its line, so samples are
            // rounded up to the 2 ms slices; sessions that miss a marker for 10 s add no sample
            // for it.
            pumpUntil(
                [&] {
                    bool done = true;
                    for (std::size_t i = 0; i < all.size(); ++i) {
                        if (!seen[i]) {
                            for (const std::string& l : all[i].Fresh)
                                if (l.find(marker) != std::string::npos) {
                                    seen[i] = true;
                                    latency.push_back(sent.nsecsElapsed() / 1e6);
                                    break;
                                }
                        }
                        done = done && seen[i];
                    }
                    return done;
                },
                10000);
        }
        // The clients go first, then the dealer is told to quit over its control input.
        for (TSession& s : all)
            s.Proc->kill();
        for (TSession& s : all)
            s.Proc->waitForFinished(3000);
        command("quit");
        dealer.waitForFinished(3000);

        // The reported time is the login phase alone; the quote latencies go out as counters.
        State.SetIterationTime(loginSeconds);
        State.counters["sessions_up"] = loggedIn;
        State.counters["logins_per_s"] = loginSeconds > 0 ? loggedIn / loginSeconds : 0;
        State.counters["quote_p50_ms"] = percentile(latency, 0.50);
        State.counters["quote_p99_ms"] = percentile(latency, 0.99);
        State.counters["samples"] = static_cast<double>(latency.size());
    }
}

// One session as the baseline and 200 under load, one iteration each.
BENCHMARK(BM_DealerSessions)->Arg(1)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The event loop that pumpUntil spins and QProcess needs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
