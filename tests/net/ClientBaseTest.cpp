/*
 * Tests the TCP client classes against a loopback TFrameServer, where each frame is a compressed
 * body followed by the literal "SendOK". The tests cover frame reassembly however the stream is
 * cut, and TIPClientX's split of a 5-byte code header from the payload. They also cover sending,
 * connection state with its 5-second connect wait, keep-alive, automatic reconnect, rejection of
 * bad or oversized input, and handler exceptions. Between steps, tests poll with pumpUntil and
 * pumpFor so that network events can arrive.
 */
#include "net/IPClientBase.h"
#include "net/IPClientX.h"

#include "NetTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zeb {
namespace {

using test::compressed;
using test::pumpFor;
using test::pumpUntil;
using test::TFrameServer;
using test::TLogTail;

class ClientBaseTest : public ::testing::Test {
protected:
    // Points the client at the loopback server's port, with compression on unless a test turns it
    // off.
    template <class Client> void setUp(Client& C, bool Compress = true)
    {
        C.RemoteHost = "127.0.0.1";
        C.RemotePort = server.port();
        C.Compress = Compress;
    }

    TFrameServer server;
};

QByteArray frameOf(const QByteArray& Body)
{
    // The wire form the client parses: the compressed body followed by the "SendOK" terminator.
    return compressed(Body) + "SendOK";
}

TEST_F(ClientBaseTest, DeliversEachFrameOnceHoweverTheStreamIsCut)
{
    const QByteArray a = frameOf("first body");
    const QByteArray b = frameOf(QByteArray(3000, 'b'));
    struct Row {
        const char* name;
        std::vector<QByteArray> segments;
    };
    // Every row carries the same two frames. The rows split them inside the body, merge both into
    // one segment, or split the terminator itself three bytes from its end, so partial data must
    // be held until a full terminator arrives.
    const std::vector<Row> rows = {
        { "one segment per frame", { a, b } },
        { "two frames in one segment", { a + b } },
        { "frame split inside the body", { a.left(5), a.mid(5) + b } },
        { "terminator split", { a.left(a.size() - 3), a.right(3) + b.left(2), b.mid(2) } },
    };
    for (const Row& r : rows) {
        TIPClientBase client;
        setUp(client);
        std::vector<QByteArray> got;
        client.OnRevData = [&](TIPClientBase*, const std::string&, int Size, const uint8_t* Data, int) {
            got.emplace_back(reinterpret_cast<const char*>(Data), Size);
        };
        client.SetConnected(true);
        ASSERT_TRUE(client.Connected()) << r.name;
        ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
        for (const QByteArray& s : r.segments) {
            server.sendRaw(s);
            // The pause keeps the segments from merging into one read.
            pumpFor(30); // let each segment arrive on its own
        }
        // The result is not asserted here; the size check that follows reports a timeout together
        // with the row name.
        pumpUntil([&] { return got.size() >= 2; }, 5000);
        ASSERT_EQ(got.size(), 2u) << r.name;
        EXPECT_EQ(got[0], QByteArray("first body")) << r.name;
        EXPECT_EQ(got[1], QByteArray(3000, 'b')) << r.name;
    }
}

TEST_F(ClientBaseTest, QuoteConnectionCutsTheFiveByteHeader)
{
    using Push = std::pair<uint16_t, QByteArray>;
    const Push marker { 1, QByteArray() };
    struct Row {
        const char* name;
        QByteArray body;
        std::vector<Push> pushes;
    };
    // A body shorter than 5 bytes yields no push. Otherwise the first two bytes become the code,
    // the next three are skipped, and the payload starts at byte 5, as the "payload" row shows
    // with "abc".
    const std::vector<Row> rows = {
        { "4 bytes: nothing", QByteArray("\x91\x01\x00\x00", 4), {} },
        { "5 bytes: empty payload", QByteArray("\x91\x01\x00\x00\x00", 5), { { 401, QByteArray() } } },
        { "payload",
            QByteArray("\x91\x01\x07\x07\x07"
                       "abc",
                8),
            { { 401, "abc" } } },
        { "high code",
            QByteArray("\xFF\xFF\x00\x00\x00"
                       "z",
                6),
            { { 0xFFFF, "z" } } },
    };
    TIPClientX client;
    setUp(client);
    std::vector<Push> got;
    client.OnClientRevData
        = [&](TIPClientX*, const std::string& Host, int Port, uint16_t Code, const uint8_t* Data, int Len) {
              EXPECT_EQ(Host, "127.0.0.1");
              EXPECT_EQ(Port, server.port());
              got.emplace_back(Code, QByteArray(reinterpret_cast<const char*>(Data), Len));
          };
    bool baseRaised = false;
    client.OnRevData
        = [&](TIPClientBase*, const std::string&, int, const uint8_t*, int) { baseRaised = true; };
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    for (const Row& r : rows) {
        got.clear();
        server.sendFrame(r.body);
        // A code-1, empty-payload frame follows every row, so the wait ends once everything before
        // it has been delivered, and a row that expects no push can still be checked.
        server.sendFrame(QByteArray("\x01\x00\x00\x00\x00", 5));
        ASSERT_TRUE(pumpUntil([&] { return !got.empty() && got.back() == marker; })) << r.name;
        std::vector<Push> expected = r.pushes;
        expected.push_back(marker);
        EXPECT_EQ(got, expected) << r.name;
    }
    // TIPClientX delivered these frames only through OnClientRevData; OnRevData never fired.
    EXPECT_FALSE(baseRaised);
}

TEST_F(ClientBaseTest, SendRawCompressesAndTerminates)
{
    struct Row {
        const char* name;
        QByteArray body;
        QByteArray wireStart;
    };
    // A non-empty body goes out as a 4-byte little-endian length (6 here) followed by compressed
    // data. An empty body is sent as the bare terminator.
    const std::vector<Row> rows = {
        { "six bytes", QByteArray("\x01\x02\x03\x04\x05\x06", 6), QByteArray("\x06\x00\x00\x00\x78", 5) },
        { "empty body goes bare", QByteArray(), QByteArray("SendOK") },
    };
    for (const Row& r : rows) {
        TFrameServer srv;
        TIPClientBase client;
        client.RemoteHost = "127.0.0.1";
        client.RemotePort = srv.port();
        client.Compress = true;
        client.SetConnected(true);
        ASSERT_TRUE(client.Connected());
        EXPECT_TRUE(client.SendRaw(r.body.constData(), static_cast<int>(r.body.size()))) << r.name;
        ASSERT_TRUE(pumpUntil([&] { return srv.bodies.size() == 1; })) << r.name;
        EXPECT_TRUE(srv.raw.startsWith(r.wireStart)) << r.name;
        EXPECT_TRUE(srv.raw.endsWith("SendOK")) << r.name;
        // The server recovers the original body from the wire.
        EXPECT_EQ(srv.bodies[0], r.body) << r.name;
    }
}

TEST_F(ClientBaseTest, SendRawWithoutLinkFailsAndLogs)
{
    TLogTail log;
    TIPClientBase client;
    setUp(client);
    EXPECT_FALSE(client.SendRaw("x", 1));
    // Without a connection, SendRaw returns false, logs the failure and does not open the link.
    EXPECT_FALSE(client.Connected()); // SendRaw does not open the link
    EXPECT_TRUE(log.contains(";Send Data failed\r\n"));
    // The send-failure line is logged, but this error line is not.
    EXPECT_FALSE(log.contains("!!Error: 10057"));
}

TEST_F(ClientBaseTest, SetConnectedOnOpenLinkDoesNothing)
{
    TIPClientBase client;
    setUp(client);
    int connects = 0;
    client.OnConnected = [&](TIPClientBase* Sender, const std::string& Host, int Port) {
        EXPECT_EQ(Sender, &client);
        EXPECT_EQ(Host, "127.0.0.1");
        EXPECT_EQ(Port, server.port());
        ++connects;
    };
    client.SetConnected(true);
    ASSERT_TRUE(client.Connected());
    EXPECT_TRUE(client.WasConnected);
    // A second SetConnected(true) on an open link makes no new connection and does not fire
    // OnConnected again.
    client.SetConnected(true);
    pumpFor(50);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(client.Connected());
}

TEST_F(ClientBaseTest, SetConnectedFromInsideTheConnectWaitJoinsTheAttempt)
{
    TIPClientBase client;
    setUp(client);
    int connects = 0;
    client.OnConnected = [&](TIPClientBase*, const std::string&, int) { ++connects; };
    bool innerDone = false;
    // The zero-delay timer fires while the outer SetConnected is still waiting. The inner call
    // joins that attempt, so there is one connection and one OnConnected.
    QTimer::singleShot(0, &client, [&] {
        client.SetConnected(true); // as a handler or timer inside the wait would
        innerDone = true;
    });
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return innerDone; }));
    EXPECT_TRUE(client.Connected());
    pumpFor(50);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(connects, 1);
}

TEST_F(ClientBaseTest, RefusedPortFailsWithErrorAtOnce)
{
    int port = 0;
    {
        // The server is destroyed at the end of this block, which leaves a port with nothing
        // listening.
        TFrameServer gone;
        port = gone.port();
    }
    TLogTail log;
    TIPClientBase client;
    client.RemoteHost = "127.0.0.1";
    client.RemotePort = port;
    client.SetConnected(true);
    // The refused connect ends SetConnected with ErrorSeen set, WasConnected false, and the error
    // line in the log.
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.WasConnected);
    // the error, not the 5 s time-out, ended the wait
    EXPECT_TRUE(client.ErrorSeen);
    EXPECT_TRUE(log.contains("!!Error: 10061"));
}

TEST_F(ClientBaseTest, SilentServerEndsTheWaitAfterFiveSeconds)
{
    // A listener whose accept queue is full drops further SYNs: the connect
    // neither succeeds nor fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A backlog of 0 plus three non-blocking connects fills the queue, so the client's SYN is
    // dropped.
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(c);
    }
    // Gives the filler connects time to settle before the client tries.
    pumpFor(100);

    TIPClientBase client;
    client.RemoteHost = "127.0.0.1";
    client.RemotePort = ntohs(addr.sin_port);
    QElapsedTimer clock;
    clock.start();
    client.SetConnected(true);
    const qint64 waited = clock.elapsed();
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.ErrorSeen);
    // SetConnected returns only after about kConnectWaitMs, allowing 100 ms of slack, and with
    // ErrorSeen still false.
    EXPECT_GE(waited, TIPClientBase::kConnectWaitMs - 100);
    for (int c : fillers)
        ::close(c);
    ::close(fd);
}

TEST_F(ClientBaseTest, KeepAliveIsACarriageReturnFrame)
{
    TIPClientBase client;
    setUp(client);
    client.AutoReconnect = true;
    client.SetConnected(true);
    ASSERT_TRUE(client.Connected());
    // With AutoReconnect on, an idle link sends a single carriage return, uncompressed, and then
    // the terminator. The long wait leaves room for the keep-alive timer.
    ASSERT_TRUE(pumpUntil([&] { return !server.raw.isEmpty(); }, 20000));
    EXPECT_EQ(server.raw, QByteArray("\rSendOK"));
}

TEST_F(ClientBaseTest, ReconnectsAfterTheServerDropsTheLink)
{
    TIPClientBase client;
    setUp(client);
    client.AutoReconnect = true;
    int connects = 0;
    int drops = 0;
    client.OnConnected = [&](TIPClientBase*, const std::string&, int) { ++connects; };
    client.OnDisconnected = [&](TIPClientBase*, const std::string&, int) { ++drops; };
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    server.dropClient();
    ASSERT_TRUE(pumpUntil([&] { return drops == 1; }));
    EXPECT_FALSE(client.Connected());
    // After the drop, OnDisconnected fires once and WasConnected stays true, which together with
    // AutoReconnect leads to the second connection checked next.
    EXPECT_TRUE(client.WasConnected);
    ASSERT_TRUE(pumpUntil([&] { return server.connections() == 2 && client.Connected(); }, 20000));
    EXPECT_EQ(connects, 2);
}

TEST_F(ClientBaseTest, ExplicitCloseOfADroppedLinkStopsReconnecting)
{
    TIPClientBase client;
    setUp(client);
    client.AutoReconnect = true;
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    server.dropClient();
    ASSERT_TRUE(pumpUntil([&] { return !client.Connected(); }));
    client.SetConnected(false);
    // An explicit SetConnected(false) clears WasConnected, so no reconnect follows, even after a
    // full keep-alive period plus a second.
    EXPECT_FALSE(client.WasConnected);
    pumpFor(TIPClientBase::kKeepAliveMs + 1000);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(ClientBaseTest, BadBodyIsDroppedAndTheNextFrameStartsClean)
{
    const QByteArray good = compressed("good");
    struct Row {
        const char* name;
        QByteArray wire;
    };
    // The rows give a body that is not zlib data, a length prefix of 5 where "good" decompresses
    // to 4 bytes, and a prefix above the 64 MiB cap.
    const std::vector<Row> rows = {
        { "not zlib", test::le32(10) + "garbage!!!" },
        { "prefix does not match", test::le32(5) + good.mid(4) },
        { "prefix above 64 MiB", test::le32(0x7FFFFFFF) + QByteArray(100, 'x') },
    };
    for (const Row& r : rows) {
        TLogTail log;
        TIPClientBase client;
        setUp(client);
        std::vector<QByteArray> got;
        client.OnRevData = [&](TIPClientBase*, const std::string&, int Size, const uint8_t* Data, int) {
            got.emplace_back(reinterpret_cast<const char*>(Data), Size);
        };
        client.SetConnected(true);
        ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
        server.sendRaw(r.wire + "SendOK" + good + "SendOK");
        ASSERT_TRUE(pumpUntil([&] { return !got.empty(); })) << r.name;
        // The short pump catches any extra delivery that should not happen.
        pumpFor(20);
        ASSERT_EQ(got.size(), 1u) << r.name;
        EXPECT_EQ(got[0], QByteArray("good")) << r.name;
        EXPECT_TRUE(log.contains("TIPClientBase frame dropped")) << r.name;
        // Each bad frame is logged as dropped, the link stays up, and only the following good
        // frame is delivered.
        EXPECT_TRUE(client.Connected()) << r.name;
    }
}

TEST_F(ClientBaseTest, StreamWithoutTerminatorIsCutAt64MiBAndReconnects)
{
    TLogTail log;
    TIPClientBase client;
    setUp(client);
    client.AutoReconnect = true;
    bool delivered = false;
    client.OnRevData
        = [&](TIPClientBase*, const std::string&, int, const uint8_t*, int) { delivered = true; };
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    const QByteArray mib(1024 * 1024, 'x');
    // Feed pushes bytes into the client's receive path directly. The loop stops early if the link
    // closes.
    for (int i = 0; i < 64 && client.Connected(); ++i)
        client.Port()->Feed(mib.constData(), mib.size());
    EXPECT_TRUE(client.Connected()); // exactly 64 MiB is still allowed
    client.Port()->Feed("y", 1);
    // One byte past 67108864 without a terminator closes the link but leaves WasConnected true, so
    // AutoReconnect reconnects.
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(client.WasConnected);
    EXPECT_TRUE(log.contains("receive buffer passed 67108864 bytes without a terminator"));
    ASSERT_TRUE(pumpUntil([&] { return client.Connected(); }, 20000));
    server.sendFrame("after");
    // A frame sent after the reconnect is delivered, which shows the receive buffer was not
    // carried over.
    ASSERT_TRUE(pumpUntil([&] { return delivered; }));
}

TEST_F(ClientBaseTest, QuoteHandlerExceptionCostsOnlyThatFrame)
{
    TLogTail log;
    TIPClientX client;
    setUp(client);
    std::vector<uint16_t> codes;
    client.OnClientRevData = [&](TIPClientX*, const std::string&, int, uint16_t Code, const uint8_t*, int) {
        codes.push_back(Code);
        if (Code == 13)
            throw std::runtime_error("bad quote");
    };
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    server.sendFrame(QByteArray("\x0D\x00\x00\x00\x00", 5));
    server.sendFrame(QByteArray("\x0E\x00\x00\x00\x00", 5));
    ASSERT_TRUE(pumpUntil([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, (std::vector<uint16_t> { 13, 14 }));
    // The exception for code 13 is caught and logged with its message, and the code-14 frame is
    // still delivered.
    EXPECT_TRUE(log.contains(";TIPClientX.DoClientRevData Failed bad quote\r\n"));
}

TEST_F(ClientBaseTest, ClientDestroyedByItsOwnHandlerDoesNotCrash)
{
    auto* client = new TIPClientBase;
    setUp(*client);
    bool gone = false;
    client->OnRevData = [&](TIPClientBase* Sender, const std::string&, int, const uint8_t*, int) {
        // gone is set before the delete, because deleting the client destroys this lambda and its
        // captures.
        gone = true; // before the delete: it destroys this very lambda
        delete Sender;
    };
    client->SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    // Both frames arrive in one segment, so the client is deleted while the second frame is still
    // pending.
    server.sendRaw(frameOf("a") + frameOf("b")); // the second must not reach a dead client
    ASSERT_TRUE(pumpUntil([&] { return gone; }));
    // The extra pump lets any event still queued for the deleted client run.
    pumpFor(50);
}

} // namespace
} // namespace zeb
