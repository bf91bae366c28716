#pragma once
// zeb-cli as a process against zeb-dealer, and a relay between them that can
// delay the link and records the message codes the terminal sends.

#include "support/DealerProcess.h"
#include "support/EventPump.h"
#include "support/ProgramHome.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zeb::clitest {

using test::pumpUntil;
using TAccount = test::TDealerAccount;
using TDealer = test::TDealerProcess;

struct TCliResult {
    int Exit = -1;
    std::string Out, Err;
    std::vector<std::string> Lines() const; // stdout lines
};

// The connection options for Dealer and an account.
QStringList connection(const TDealer& Dealer, const TAccount& Account, const std::string& Password = {});
// Runs zeb-cli to its end (ZEB_HOME: a temporary folder).
TCliResult runCli(const QStringList& Args, int Ms = 60000);
// The same in the folder Home, with Env added to the environment.
TCliResult runCli(
    const QStringList& Args, const test::TProgramHome& Home, const QProcessEnvironment& Env, int Ms = 60000);

// A zeb-cli run in the background, read line by line.
class TCliProcess {
public:
    explicit TCliProcess(const QStringList& Args);
    ~TCliProcess();
    // Waits for a stdout line containing Text; true when it came.
    bool WaitLine(const std::string& Text, int Ms = 20000);
    bool WaitExit(int& Exit, int Ms = 20000);
    std::vector<std::string> Lines;
    std::string Err;

private:
    void read();
    test::TProgramHome m_home;
    QProcess m_proc;
    QByteArray m_partial;
};

// Listens on Address:Port and forwards every connection to Target:TargetPort,
// holding each piece DelayMs. Records the message code of every frame the
// client sends on a trading link (keep-alives skipped).
class TRelay : public QObject {
public:
    TRelay(const QHostAddress& Address, int Port, const QString& Target, int TargetPort, int DelayMs = 0);
    ~TRelay() override;
    bool Listening() const { return m_server.isListening(); }
    int Port() const { return m_server.serverPort(); }
    int Connections = 0;
    std::vector<uint16_t> Codes;

private:
    void onConnection();
    QTcpServer m_server;
    QString m_target;
    int m_targetPort;
    int m_delay;
};

} // namespace zeb::clitest
