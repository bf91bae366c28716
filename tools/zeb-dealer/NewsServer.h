#pragma once
// The demo dealer's market news: an RSS 2.0 feed over plain HTTP, so that
// the terminal's news tab has items without the internet. Every GET, whatever
// its path, answers the same feed; the items' dates are counted back from the
// moment of the request.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <cstdint>

class QTcpServer;

namespace zeb::dealer {

// The feed as of UnixUtc (seconds since 1970 UTC).
QByteArray newsFeedXml(int64_t UnixUtc);

class TNewsServer : public QObject {
public:
    explicit TNewsServer(QObject* Parent = nullptr);
    bool Listen(const QHostAddress& Host, int Port, QString& Error);
    int Port() const;

private:
    void onConnection();
    QTcpServer* m_server;
};

} // namespace zeb::dealer
