#pragma once
// zeb-dealer as a child process on loopback ports the system picks, driven
// through its control commands on standard input.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace zeb::test {

// One "account ID password PASSWORD type practice|live" line of the dealer.
struct TDealerAccount {
    std::string Id, Password, Type;
};

class TDealerProcess {
public:
    ~TDealerProcess() { Stop(); }

    // Starts the dealer with "--trade-port 0 --tick-port 0 --seed 7", then Args,
    // reads its "listening ..." line and its account lines. AccountsText, when
    // not empty, is the text of its accounts file (else it has its own
    // demo accounts). False, with Error, when it does not come up.
    bool Start(const std::string& AccountsText, const QStringList& Args, std::string& Error);
    bool Start(const QStringList& Args, std::string& Error) { return Start({}, Args, Error); }
    // Sends one control command; its answer line, "(no answer)" when none came.
    std::string Command(const std::string& Line);
    // "quit", and kill when that does not end it.
    void Stop();

    int TradePort = 0;
    int TickPort = 0;
    int DataPort = 0; // the tick port unless started with --data-port
    int NewsPort = 0; // with --news-port
    std::vector<std::string> AccountLines;
    std::vector<TDealerAccount> Accounts;
    // The first account of Type ("practice" or "live"), or null.
    const TDealerAccount* First(const std::string& Type) const;

private:
    bool readLine(std::string& Line, int Ms);
    QProcess m_proc;
    QTemporaryDir m_dir; // the accounts file
};

} // namespace zeb::test
