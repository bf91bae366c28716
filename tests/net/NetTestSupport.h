#pragma once
// Shared by the connection tests: a view of the debug log and a small
// framing server on loopback.

#include "support/EventPump.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <string>

namespace zeb::test {

// Lines the debug log gained since construction (other test processes may
// write the same log, so only look for lines, never count them all).
class TLogTail {
public:
    TLogTail();
    std::string text() const;
    bool contains(const std::string& Line) const { return text().find(Line) != std::string::npos; }
    int count(const std::string& Line) const;

private:
    std::string m_path;
    long long m_start = 0;
};

QByteArray compressed(const QByteArray& Body); // the wire form without terminator
QByteArray le32(uint32_t V);
QByteArray le16(uint16_t V);
// A trading body: token, code, payload.
QByteArray tradingBody(uint32_t Token, uint16_t Code, const QByteArray& Payload = {});

// Accepts connections on 127.0.0.1 (port chosen by the OS), records what the
// last client sent and cuts it into frames at "SendOK". With Compress, frame
// bodies are decompressed where they can be (the client's CR keep-alives stay
// as they are). OnFrame, when set, sees every body and may answer.
class TFrameServer : public QObject {
public:
    explicit TFrameServer(bool Compress = true);
    ~TFrameServer() override;

    int port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    bool clientConnected() const;

    QByteArray raw; // everything the current client sent
    QList<QByteArray> bodies; // the frames, decompressed where possible
    std::function<void(TFrameServer& Server, const QByteArray& Body)> OnFrame;

    void sendRaw(const QByteArray& Bytes);
    void sendFrame(const QByteArray& Body); // compressed when the server is
    void dropClient();

    // Answers every trading request with its own token and code and the
    // given payload (default: the request's own payload).
    void echoRequests();

private:
    void onReadyRead();
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
    bool m_compress;
    int m_connections = 0;
};

} // namespace zeb::test
