// zeb-dealer: a demo dealer on loopback, the peer of the terminal's demo mode
// and of the end-to-end tests.
//
//   zeb-dealer [--host H] [--trade-port P] [--tick-port P] [--data-port P]
//              [--accounts FILE] [--demo-data DIR] [--seed N]
//              [--rate QUOTES_PER_SECOND] [--write-distribution FILE]
//              [--news-port P] [--quote-log FILE]
//
// Once listening it prints "listening trade P tick P data P", with
// --news-port then "news P", and one line "account ID password PASSWORD type
// practice|live" per account, then reads control commands from standard
// input (see TDealerServer::Command).

#include "DealerData.h"
#include "DealerServer.h"
#include "Distribution.h"
#include "NewsServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <random>

using namespace zeb::dealer;

namespace {

// Command-line errors exit with 2, which keeps them apart from runtime failures such as a port
// that cannot be opened, which exit with 1.
int usage(const QString& Text)
{
    std::fprintf(stderr, "zeb-dealer: %s\n", qPrintable(Text));
    return 2;
}

// An option that is not given leaves Port at its default and counts as success. A given value must
// parse as an integer from 0 to 65535: "70000" fails and leaves Port unchanged, while "0" is
// accepted and lets the system choose.
bool portOption(const QCommandLineParser& P, const char* Name, int& Port)
{
    if (!P.isSet(Name))
        return true;
    bool ok = false;
    const int v = P.value(Name).toInt(&ok);
    if (!ok || v < 0 || v > 65535)
        return false;
    Port = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zeb-dealer");

    QCommandLineParser parser;
    parser.setApplicationDescription("The demo dealer: trading, quote and chart-data server on loopback.");
    parser.addHelpOption();
    parser.addOptions({
        { "host", "Address to listen on (127.0.0.1).", "H" },
        { "trade-port", "Trading port (4791); 0 lets the system choose.", "P" },
        { "tick-port", "Quote port, also answering chart history (4792).", "P" },
        { "data-port", "A separate chart-data port.", "P" },
        { "accounts", "Accounts file: ID PASSWORD practice|live [BALANCE] [disabled] per line.", "FILE" },
        { "demo-data", "Folder of the demo data files (found beside the program by default).", "DIR" },
        { "seed", "Seed of the random walk.", "N" },
        { "rate", "Quotes per second per symbol (4); 0 stops the walk.", "QUOTES_PER_SECOND" },
        { "write-distribution", "Write a Distribution.dst naming this dealer.", "FILE" },
        { "news-port", "Serve an RSS 2.0 market news feed over HTTP on this port; 0 lets the system choose.",
            "P" },
        { "quote-log", "Write each walk quote as it is sent: monotonic nanoseconds, symbol, Bid.", "FILE" },
    });
    // Unknown options and options missing their value are reported through usage.
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage("unexpected argument " + parser.positionalArguments().first());

    TServerOptions options;
    // -1 means no news server; only --news-port changes it.
    int newsPort = -1;
    if (parser.isSet("host") && !options.Host.setAddress(parser.value("host")))
        return usage("bad --host " + parser.value("host"));
    // The checks stop at the first bad port, and every bad port gets the same message.
    if (!portOption(parser, "trade-port", options.TradePort)
        || !portOption(parser, "tick-port", options.TickPort)
        || !portOption(parser, "data-port", options.DataPort) || !portOption(parser, "news-port", newsPort))
        return usage("a port is a number from 0 to 65535");
    if (parser.isSet("rate")) {
        bool ok = false;
        options.Rate = parser.value("rate").toDouble(&ok);
        if (!ok || options.Rate < 0 || options.Rate > 100000)
            return usage("bad --rate " + parser.value("rate"));
    }
    if (parser.isSet("seed")) {
        bool ok = false;
        options.Seed = parser.value("seed").toULongLong(&ok);
        if (!ok)
            return usage("bad --seed " + parser.value("seed"));
    } else {
        // Without --seed the walk differs from run to run; pass --seed for repeatable quotes and
        // charts.
        options.Seed = std::random_device {}();
    }

    // An unset option yields an empty value, which means no quote log.
    options.QuoteLog = parser.value("quote-log").toStdString();

    TDealerData data;
    // An accounts file that parses but holds no account is refused rather than run with nobody
    // able to log in.
    if (parser.isSet("accounts")) {
        std::string error;
        if (!loadAccountsFile(parser.value("accounts").toStdString(), data.Accounts, error))
            return usage(QString::fromStdString(error));
        if (data.Accounts.empty())
            return usage("no account in " + parser.value("accounts"));
    }
    std::string note;
    // A note from loading is only a warning: it is printed and the dealer still starts.
    loadDealerData(data, parser.value("demo-data").toStdString(),
        QCoreApplication::applicationDirPath().toStdString(), note);
    if (!note.empty())
        std::fprintf(stderr, "zeb-dealer: %s\n", note.c_str());

    // The ports are opened before the distribution file is written and before the announcement, so
    // ports the system chose (option 0) are known by then.
    TDealerServer server(data, options);
    QString error;
    if (!server.Listen(error)) {
        std::fprintf(stderr, "zeb-dealer: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    TNewsServer news;
    if (newsPort >= 0 && !news.Listen(options.Host, newsPort, error)) {
        std::fprintf(stderr, "zeb-dealer: cannot listen for news: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet("write-distribution")) {
        const QString host = options.Host.toString();
        // The file records the ports actually bound, not the requested ones.
        if (!writeDistribution(parser.value("write-distribution").toStdString(), host.toStdString(),
                server.TradePort(), server.TickPort(), server.DataPort(), data)) {
            std::fprintf(
                stderr, "zeb-dealer: cannot write %s\n", qPrintable(parser.value("write-distribution")));
            return 1;
        }
    }

    // This line appears only after every port is open, so a script or test reading standard output
    // can wait for it before connecting.
    std::printf(
        "listening trade %d tick %d data %d\n", server.TradePort(), server.TickPort(), server.DataPort());
    if (newsPort >= 0)
        std::printf("news %d\n", news.Port());
    for (const TAccountEntry& a : data.Accounts)
        std::printf("account %s password %s type %s\n", a.CustId.c_str(), a.Password.c_str(),
            a.itype == zeb::kLive ? "live" : "practice");
    // Standard output may be a pipe and block-buffered, so it is flushed to let a reader see the
    // lines now.
    std::fflush(stdout);

    // Control commands are read only after the announcement. app.exec() then runs the event loop
    // until it is told to quit.
    server.StartControl();
    return app.exec();
}
