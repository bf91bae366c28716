/*
 * Implements the shared helpers of the connection tests. These are a Qt test environment
 * registered with GoogleTest during static initialisation, a reader of the test program's log from
 * a starting offset, byte builders over the framing code, and a loopback server that collects
 * frames. TFrameServer keeps only its newest client: accepting one resets raw and the
 * partial-frame buffer, and reads from older sockets are ignored. Each read appends to both
 * buffers. Every complete frame is then cut out, inflated when the server compresses and the body
 * allows it, stored in bodies and passed to OnFrame, which may answer through sendFrame.
 */
#include "NetTestSupport.h"

#include "net/Framing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zeb::test {

namespace {

// Registering at namespace scope puts the environment in place before the tests run; GoogleTest
// takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const g_qtEnv
    = ::testing::AddGlobalTestEnvironment(new TQtEnvironment("net_tests"));

std::string logPath()
{
    std::string exe(4096, '\0');
    // readlink writes no terminating NUL and returns -1 on failure, so the resize keeps only the
    // bytes read; on failure the path becomes just ".log".
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return exe + ".log";
}

long long fileSize(const std::string& Path)
{
    // The file is opened at its end, so tellg is its size; a missing log counts as 0, and a tail
    // made before the log exists will read all of it.
    std::ifstream in(Path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : 0;
}

} // namespace

TLogTail::TLogTail()
    : m_path(logPath())
    , m_start(fileSize(m_path))
{
}

std::string TLogTail::text() const
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return {};
    // Skips what the log already held when this tail was constructed.
    in.seekg(m_start);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int TLogTail::count(const std::string& Line) const
{
    const std::string t = text();
    int n = 0;
    // Each search restarts one past the last hit, so overlapping hits count: "aa" is found twice
    // in "aaa".
    for (std::size_t at = t.find(Line); at != std::string::npos; at = t.find(Line, at + 1))
        ++n;
    return n;
}

QByteArray compressed(const QByteArray& Body)
{
    QByteArray out;
    // Unlike sendFrame's four-argument call, this passes an empty fifth argument, and the result
    // is used by the inflate tests as a terminator-less body.
    appendFrame(out, Body.constData(), Body.size(), true, QByteArray());
    return out;
}

QByteArray le32(uint32_t V)
{
    QByteArray out;
    appendLe32(out, V);
    return out;
}

QByteArray le16(uint16_t V)
{
    QByteArray out;
    appendLe16(out, V);
    return out;
}

QByteArray tradingBody(uint32_t Token, uint16_t Code, const QByteArray& Payload)
{
    // For example, tradingBody(0, 323, "acct") is 4 + 2 + 4 = 10 bytes.
    return le32(Token) + le16(Code) + Payload;
}

TFrameServer::TFrameServer(bool Compress)
    : m_compress(Compress)
{
    // Port 0 lets the OS choose a port; port() reports the one chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            // A newer client replaces the old one; m_client is a QPointer, so it reads as null
            // once a dropped socket is deleted.
            if (m_client)
                m_client->deleteLater();
            m_client = s;
            ++m_connections;
            raw.clear();
            m_pending.clear();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                // Data still arriving on a replaced socket is ignored, so it never mixes into the
                // current client's frames.
                if (s == m_client)
                    onReadyRead();
            });
        }
    });
}

TFrameServer::~TFrameServer()
{
    if (m_client)
        m_client->abort();
}

bool TFrameServer::clientConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

void TFrameServer::onReadyRead()
{
    const QByteArray in = m_client->readAll();
    raw += in;
    m_pending += in;
    for (qsizetype at = m_pending.indexOf(kFrameTerminator); at >= 0;
         at = m_pending.indexOf(kFrameTerminator)) {
        QByteArray body = m_pending.left(at);
        // 6 is the length of the terminator, which is dropped together with the body.
        m_pending.remove(0, at + 6);
        if (m_compress) {
            QByteArray plain = body;
            // A copy is inflated, so bodies that fail, such as a lone CR keep-alive, are kept as
            // they arrived.
            if (inflateBody(plain) == TInflateResult::Ok)
                body = plain;
        }
        bodies.append(body);
        if (OnFrame)
            OnFrame(*this, body);
    }
}

void TFrameServer::sendRaw(const QByteArray& Bytes)
{
    if (m_client) {
        m_client->write(Bytes);
        m_client->flush();
    }
}

void TFrameServer::sendFrame(const QByteArray& Body)
{
    QByteArray frame;
    appendFrame(frame, Body.constData(), Body.size(), m_compress);
    sendRaw(frame);
}

void TFrameServer::dropClient()
{
    if (m_client) {
        m_client->disconnectFromHost();
        m_client->deleteLater();
        m_client = nullptr;
    }
}

void TFrameServer::echoRequests()
{
    OnFrame = [](TFrameServer& Server, const QByteArray& Body) {
        // A body under 6 bytes cannot hold a token and a code; a body with token 0 gets no answer
        // either, and any other body is sent back unchanged.
        if (Body.size() >= 6 && readLe32(reinterpret_cast<const uint8_t*>(Body.constData())) != 0)
            Server.sendFrame(Body);
    };
}

} // namespace zeb::test
