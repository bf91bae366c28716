/*
 * Starts the dealer program as a child process, learns its ports and accounts from what it prints,
 * and then passes it one-line commands and stops it. Start writes the optional accounts file,
 * launches with fixed port and seed options, parses the "listening" line, and reads account lines
 * until the answer to the end marker it sent. readLine pumps Qt events until a full line arrives
 * or the process exits, so every read ends within its timeout.
 */
#include "DealerProcess.h"

#include "EventPump.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zeb::test {

namespace {

// The dealer ends its account lines with no marker; its answer to a command
// it does not know follows them and so marks the end.
constexpr char kEndOfAccounts[] = "#end-of-accounts\n";

} // namespace

bool TDealerProcess::readLine(std::string& Line, int Ms)
{
    // Waiting also ends when the process has stopped, so a crashed dealer does not cost the full
    // timeout; a line already buffered is still read.
    pumpUntil([this] { return m_proc.canReadLine() || m_proc.state() == QProcess::NotRunning; }, Ms);
    if (!m_proc.canReadLine())
        return false;
    Line = m_proc.readLine().trimmed().toStdString();
    return true;
}

bool TDealerProcess::Start(const std::string& AccountsText, const QStringList& Args, std::string& Error)
{
#ifndef ZEB_DEALER
    (void)AccountsText;
    (void)Args;
    Error = "zeb-dealer is not built";
    return false;
#else
    // A fixed seed unless Args name another, so that a failure repeats.
    QStringList args { "--trade-port", "0", "--tick-port", "0", "--seed", "7" };
    // An empty AccountsText leaves out --accounts entirely.
    if (!AccountsText.empty()) {
        const QString file = m_dir.filePath("accounts.txt");
        std::ofstream out(file.toStdString());
        // The check covers both a temporary folder that could not be created and a stream that
        // failed to open, write or flush.
        if (!m_dir.isValid() || !(out << AccountsText) || !out.flush()) {
            Error = "cannot write the accounts file";
            return false;
        }
        args << "--accounts" << file;
    }
    args << Args;
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc.start(ZEB_DEALER, args);
    if (!m_proc.waitForStarted(10000)) {
        Error = "zeb-dealer did not start: " + m_proc.errorString().toStdString();
        return false;
    }
    std::string line;
    if (!readLine(line, 30000)) {
        Error = "zeb-dealer printed nothing";
        return false;
    }
    // All three ports must parse, for example "listening trade 40001 tick 40002 data 40002"; fewer
    // than three fields fail Start.
    if (std::sscanf(line.c_str(), "listening trade %d tick %d data %d", &TradePort, &TickPort, &DataPort)
        != 3) {
        Error = "unexpected first line: " + line;
        return false;
    }
    // Sent before the account lines are read, so the loop below always has a line to stop on.
    m_proc.write(kEndOfAccounts);
    while (readLine(line, 10000)) {
        // A news port line can appear among the account lines and is skipped rather than ending
        // the loop.
        if (std::sscanf(line.c_str(), "news %d", &NewsPort) == 1)
            continue;
        if (line.rfind("account ", 0) != 0)
            break;
        AccountLines.push_back(line);
        std::istringstream words(line);
        std::string account, password, type;
        TDealerAccount a;
        // Words are "account", id, "password", the password, "type", the type; a line that does
        // not split into six is kept only in AccountLines.
        if (words >> account >> a.Id >> password >> a.Password >> type >> a.Type)
            Accounts.push_back(a);
    }
    // The line that ended the loop must start with "error", the reply to the marker; a timeout or
    // another line fails Start even when accounts were read.
    if (Accounts.empty() || line.rfind("error", 0) != 0) {
        Error = Accounts.empty() ? "no account line, then: " + line : "no answer after the account lines";
        return false;
    }
    return true;
#endif
}

std::string TDealerProcess::Command(const std::string& Line)
{
    m_proc.write((Line + "\n").c_str());
    std::string answer;
    // Only one line is read per command, so any further lines of a longer answer are left for the
    // next read.
    return readLine(answer, 10000) ? answer : std::string("(no answer)");
}

void TDealerProcess::Stop()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.write("quit\n");
    // quit gets 3 s; after that the process is killed and given another 3 s.
    if (!m_proc.waitForFinished(3000)) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

const TDealerAccount* TDealerProcess::First(const std::string& Type) const
{
    for (const TDealerAccount& a : Accounts)
        if (a.Type == Type)
            return &a;
    return nullptr;
}

} // namespace zeb::test
