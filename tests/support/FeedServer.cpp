/*
 * Serves fixed HTTP answers on a loopback port. Set and Redirect store one answer per path, and
 * each connection is answered once, after its request head arrives, and then closed. Requests are
 * counted per path whether or not an answer was stored, and unknown paths get 404.
 */
#include "FeedServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace zeb::test {

TFeedServer::TFeedServer()
    : m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TFeedServer::onConnection);
}

bool TFeedServer::Start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

int TFeedServer::Port() const
{
    return m_server->serverPort();
}

QString TFeedServer::Url(const QString& Path) const
{
    return QString("http://127.0.0.1:%1%2").arg(Port()).arg(Path);
}

void TFeedServer::Set(const QString& Path, const QByteArray& Body, int Status, const QByteArray& ContentType)
{
    m_answers[Path] = { Status, Body, {}, ContentType };
}

void TFeedServer::Redirect(const QString& Path, const QString& Target)
{
    // Location holds an absolute URL on this same server, built from its current port.
    m_answers[Path] = { 302, {}, Url(Target).toUtf8() };
}

void TFeedServer::onConnection()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        // Each socket deletes itself after the disconnect that follows its answer.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // Waits for the blank line that ends the head, peeking up to 65536 bytes without
            // consuming them; the answered flag ignores later data on the same socket.
            if (s->property("answered").toBool() || !s->peek(65536).contains("\r\n\r\n"))
                return;
            s->setProperty("answered", true);
            const QByteArray request = s->readAll();
            // The path is the second word of the request line: "GET /news.xml HTTP/1.1" gives
            // "/news.xml", and a query string stays part of it.
            const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
            const QString path = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
            ++m_hits[path];
            // The 404 answer keeps the default content type and has an empty Location.
            const TAnswer a = m_answers.value(path, { 404, "not found", {} });
            // The reason phrase is always "X"; only the status number varies.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(a.Status) + " X\r\n";
            if (!a.Location.isEmpty())
                head += "Location: " + a.Location + "\r\n";
            head += "Content-Type: " + a.ContentType + "\r\nContent-Length: "
                + QByteArray::number(a.Body.size()) + "\r\nConnection: close\r\n\r\n";
            s->write(head + a.Body);
            s->disconnectFromHost();
        });
    }
}

} // namespace zeb::test
