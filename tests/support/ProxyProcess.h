#pragma once
// A real proxy as a child process: tinyproxy (HTTP CONNECT) or danted
// (SOCKS4/5), configured from a template of proxy/ on a free loopback port.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace zeb::test {

// A loopback port nothing listens on at the moment of the call.
int freePort();

class TProxyProcess {
public:
    ~TProxyProcess() { Stop(); }

    // Fills the template (@PORT@, then every key of Fill), starts Program
    // ("tinyproxy" or "danted") and waits until it accepts connections.
    // False, with Why, when the program is missing or does not come up.
    bool Start(const QString& Program, const QString& Template, const std::map<QString, QString>& Fill,
        std::string& Why);
    // SIGTERM, and kill when that does not end it.
    void Stop();

    int Port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
};

} // namespace zeb::test
