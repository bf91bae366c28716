/*
 * Runs a proxy program from a configuration template on a free loopback port. Start finds the
 * executable, fills @PORT@ and the caller's keys into the template, writes the result to a
 * temporary folder, and starts the proxy in the foreground. It then waits until the port accepts
 * connections or the process ends. tinyproxy gets -d and -c, and any other program gets -f, -p and
 * -N. Stop terminates first and kills only if that does not end it.
 */
#include "ProxyProcess.h"

#include "EventPump.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace zeb::test {

// Listening on port 0 lets the system choose; the probe closes on return, leaving the number for
// the proxy to bind. A failed listen returns 0.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool TProxyProcess::Start(
    const QString& Program, const QString& Template, const std::map<QString, QString>& Fill, std::string& Why)
{
    // The daemons live in sbin, which an ordinary user's PATH may lack.
    QString exe = QStandardPaths::findExecutable(Program, { "/usr/sbin", "/usr/bin", "/sbin" });
    if (exe.isEmpty())
        exe = QStandardPaths::findExecutable(Program);
    if (exe.isEmpty()) {
        Why = Program.toStdString() + " is not installed";
        return false;
    }
    // ZEB_PROXY_TEMPLATES is a string literal joined with "/" at compile time.
    QFile in(QString(ZEB_PROXY_TEMPLATES "/") + Template);
    if (!in.open(QIODevice::ReadOnly)) {
        Why = "cannot read " + Template.toStdString();
        return false;
    }
    QString text = QString::fromUtf8(in.readAll());
    Port = freePort();
    // @PORT@ is replaced before the Fill keys, each applied as literal text in the map's key
    // order.
    text.replace("@PORT@", QString::number(Port));
    for (const auto& [key, value] : Fill)
        text.replace(key, value);
    const QString conf = m_dir.filePath("proxy.conf");
    QFile out(conf);
    if (!m_dir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) {
        Why = "cannot write the configuration";
        return false;
    }
    // Closed before the start so that the whole file is written when the daemon reads it.
    out.close();
    // In the foreground (-d, -N 1) so that the process is the proxy itself.
    const QStringList args = Program == "tinyproxy"
        ? QStringList { "-d", "-c", conf }
        : QStringList { "-f", conf, "-p", m_dir.filePath("danted.pid"), "-N", "1" };
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    m_proc.start(exe, args);
    if (!m_proc.waitForStarted(5000)) {
        Why = "cannot start " + Program.toStdString();
        return false;
    }
    // The condition also holds once the process has exited, which ends the wait early; each probe
    // waits at most 200 ms to connect.
    const bool up = pumpUntil(
        [&] {
            if (m_proc.state() != QProcess::Running)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(Port));
            return probe.waitForConnected(200);
        },
        15000);
    if (!up || m_proc.state() != QProcess::Running) {
        // With merged channels, everything the daemon printed ends up in Why.
        Why = Program.toStdString() + " did not come up: " + m_proc.readAll().toStdString();
        return false;
    }
    return true;
}

void TProxyProcess::Stop()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.terminate();
    // 5 s after terminate, then kill and another 5 s.
    if (!m_proc.waitForFinished(5000)) {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
}

} // namespace zeb::test
