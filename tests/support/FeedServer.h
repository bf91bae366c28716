#pragma once
// A small HTTP server on loopback that answers fixed documents by path: the
// news feeds and the embedded browser's pages of the tests. A path
// without a document answers 404.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class QTcpServer;

namespace zeb::test {

class TFeedServer : public QObject {
public:
    TFeedServer();
    // Listens on 127.0.0.1 at a port the system picks.
    bool Start();
    int Port() const;
    QString Url(const QString& Path) const;

    void Set(const QString& Path, const QByteArray& Body, int Status = 200,
        const QByteArray& ContentType = "application/xml");
    // Answers Path with a redirect to Target (a path of this server).
    void Redirect(const QString& Path, const QString& Target);
    // GET requests answered so far, per path.
    int Hits(const QString& Path) const { return m_hits.value(Path); }

private:
    struct TAnswer {
        int Status = 200;
        QByteArray Body;
        QByteArray Location;
        QByteArray ContentType = "application/xml";
    };
    void onConnection();
    QTcpServer* m_server;
    QMap<QString, TAnswer> m_answers;
    QMap<QString, int> m_hits;
};

} // namespace zeb::test
