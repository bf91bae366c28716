/*
 * Exercises the trading client's request and reply link against a local frame server. The fixture
 * points the client at that server with compression on, records every push the client dispatches,
 * and wraps SendData in send(), which returns the reply as a Reply. A request body is a four-byte
 * little-endian token, a two-byte code and the payload. Replies are matched to their waiting slot
 * by token, and any frame no waiting request owns becomes a push. The tests also cover slot
 * allocation, the full slot pool, time-outs, short bodies and TestLink.
 */
#include "net/IPClientTrading.h"

#include "NetTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace zeb {
namespace {

using test::pumpFor;
using test::pumpUntil;
using test::TFrameServer;
using test::TLogTail;
using test::tradingBody;

// Reads bytes 0 to 3 of a body as the little-endian token. There is no length check, so the body
// must hold at least four bytes.
uint32_t tokenOf(const QByteArray& Body)
{
    return readLe32(reinterpret_cast<const uint8_t*>(Body.constData()));
}
// Reads bytes 4 and 5 as the little-endian code. The body must hold at least six bytes; the
// payload starts at byte 6.
uint16_t codeOf(const QByteArray& Body)
{
    return readLe16(reinterpret_cast<const uint8_t*>(Body.constData()) + 4);
}

class TradingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.RemoteHost = "127.0.0.1";
        client.RemotePort = server.port();
        client.Compress = true;
        // Checks that the sender is this fixture's client, then copies the bytes into a QByteArray
        // so that each recorded push owns its data.
        client.OnPushData = [this](TIPClientTrading* Sender, uint16_t Code, int Len, const uint8_t* Data) {
            EXPECT_EQ(Sender, &client);
            pushes.emplace_back(Code, QByteArray(reinterpret_cast<const char*>(Data), Len));
        };
    }

    struct Reply {
        bool ok = false;
        uint16_t code = 0;
        QByteArray payload;
    };
    // SendData returns its results through out-parameters: len, data and r.code. On success the
    // reply bytes are copied into payload.
    Reply send(uint16_t Code, const QByteArray& Payload)
    {
        Reply r;
        // len starts at -1 so that the failure branch below proves SendData also wrote 0 on
        // failure.
        int len = -1;
        const uint8_t* data = nullptr;
        r.ok
            = client.SendData(Code, Payload.constData(), static_cast<int>(Payload.size()), len, data, r.code);
        if (r.ok)
            r.payload = QByteArray(reinterpret_cast<const char*>(data), len);
        else
            EXPECT_EQ(len, 0);
        return r;
    }

    TFrameServer server;
    TIPClientTrading client;
    std::vector<std::pair<uint16_t, QByteArray>> pushes;
};

TEST_F(TradingTest, FirstRequestOpensTheLinkUsesSlotOneAndGetsItsReply)
{
    // Answers under the request's own token with code 103 and "reply to " followed by the request
    // payload (everything from byte 6 on).
    server.OnFrame = [](TFrameServer& S, const QByteArray& Body) {
        S.sendFrame(tradingBody(tokenOf(Body), 103, "reply to " + Body.mid(6)));
    };
    EXPECT_FALSE(client.Connected());
    // The client is not connected yet, so this first request must also open the link.
    const Reply r = send(306, "login");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.code, 103);
    EXPECT_EQ(r.payload, QByteArray("reply to login"));
    // LastSlot is 0 after construction and AllocSlot skips the last slot, so the first request
    // takes slot 1.
    EXPECT_EQ(client.LastSlot, 1);
    ASSERT_EQ(server.bodies.size(), 1);
    EXPECT_NE(tokenOf(server.bodies[0]), 0u);
    EXPECT_EQ(tokenOf(server.bodies[0]), client.Slot(1).Token);
    EXPECT_EQ(codeOf(server.bodies[0]), 306);
    // The slot is free again once SendData has returned with its reply.
    EXPECT_FALSE(client.Slot(1).InUse);
    EXPECT_TRUE(pushes.empty());
}

// Token 0 marks a frame that no request waits for. Every slot therefore needs a nonzero token, and
// each token must be distinct so that a reply can match only one slot.
TEST_F(TradingTest, TokensAreNonzeroAndDistinctPerSlot)
{
    std::set<uint32_t> tokens;
    for (int i = 0; i < TIPClientTrading::kSlotCount; ++i) {
        EXPECT_NE(client.Slot(i).Token, 0u);
        tokens.insert(client.Slot(i).Token);
    }
    EXPECT_EQ(tokens.size(), static_cast<std::size_t>(TIPClientTrading::kSlotCount));
}

TEST_F(TradingTest, RequestBodyIsTokenCodePayload)
{
    server.echoRequests();
    struct Row {
        const char* name;
        QByteArray payload;
    };
    const std::vector<Row> rows = { { "empty payload", QByteArray() }, { "payload", QByteArray(100, 'p') } };
    for (const Row& r : rows) {
        // Cleared on each row so that index 0 is this row's request. An empty payload gives a
        // 6-byte body; the 100-byte payload gives 106 bytes.
        server.bodies.clear();
        const Reply reply = send(2001, r.payload);
        EXPECT_TRUE(reply.ok) << r.name;
        EXPECT_EQ(reply.payload, r.payload) << r.name;
        ASSERT_EQ(server.bodies.size(), 1) << r.name;
        EXPECT_EQ(server.bodies[0].size(), 6 + r.payload.size()) << r.name;
        EXPECT_EQ(codeOf(server.bodies[0]), 2001) << r.name;
    }
}

TEST_F(TradingTest, PostDataSendsTokenZeroAndWaitsForNothing)
{
    // PostData returns without waiting for anything, so the test pumps the event loop until the
    // server has actually received the body.
    ASSERT_TRUE(client.PostData(323, "acct", 4));
    ASSERT_TRUE(pumpUntil([&] { return server.bodies.size() == 1; }));
    EXPECT_EQ(server.bodies[0], tradingBody(0, 323, "acct"));
}

// AllocSlot searches upward from LastSlot + 1, wraps to 0, and never hands out LastSlot itself.
// For example, with lastSlot 5 and free slots {4, 5}, slots 6 to 99 and 0 to 3 are busy, so the
// search reaches 4. If only slot 5 is free, the result is -1.
TEST_F(TradingTest, AllocSlotSkipsTheSlotHandedOutLast)
{
    struct Row {
        const char* name;
        int lastSlot;
        std::set<int> free;
        int expected;
    };
    const std::vector<Row> rows = {
        { "only the last slot free", 5, { 5 }, -1 },
        { "wraps to a lower slot", 5, { 4, 5 }, 4 },
        { "next above first", 5, { 2, 6 }, 6 },
        { "after construction", 0, {}, 1 }, // empty set: all free
        { "wraps from the top", 99, {}, 0 },
        { "up to the top", 98, {}, 99 },
        { "none free", 0, { -1 }, -1 },
    };
    for (const Row& r : rows) {
        TLogTail log;
        TIPClientTrading c;
        for (int i = 0; i < TIPClientTrading::kSlotCount; ++i)
            c.Slot(i).InUse = !r.free.empty() && !r.free.count(i);
        c.LastSlot = r.lastSlot;
        EXPECT_EQ(c.AllocSlot(), r.expected) << r.name;
        // On success LastSlot moves to the returned slot; on failure (-1) it is left unchanged and
        // the quoted log line is written.
        EXPECT_EQ(c.LastSlot, r.expected < 0 ? r.lastSlot : r.expected) << r.name;
        EXPECT_EQ(log.contains("!!! Error TIPClientTrading Message pool to small"), r.expected < 0) << r.name;
    }
}

TEST_F(TradingTest, HundredAndFirstConcurrentRequestFailsAtOnce)
{
    // Each request starts the next from inside its own wait, as a timer or a
    // push handler would; the server answers once all 100 are waiting.
    std::vector<QByteArray> held;
    // Holds each body and, once all slots are waiting, sends every body back unchanged, so each
    // reply carries its own request's token, code and payload.
    server.OnFrame = [&](TFrameServer& S, const QByteArray& Body) {
        held.push_back(Body);
        if (held.size() == TIPClientTrading::kSlotCount)
            for (const QByteArray& b : held)
                S.sendFrame(b);
    };
    // A long time-out keeps the outer waits from expiring while the chain of nested requests is
    // still being built.
    client.TimeOut = 60000;
    client.SetConnected(true);
    ASSERT_TRUE(client.Connected());
    TLogTail log;
    int answered = 0;
    int extraResult = -1;
    std::function<void(int)> issue = [&](int Depth) {
        if (Depth == TIPClientTrading::kSlotCount) {
            extraResult = send(9999, "x").ok ? 1 : 0;
            return;
        }
        // The timer is queued before this level's blocking send, so the next level runs inside
        // this level's wait loop.
        QTimer::singleShot(0, &client, [&issue, Depth] { issue(Depth + 1); });
        // The code 1000 + Depth and the one-byte payload Depth identify each request, so a reply
        // delivered to the wrong slot would fail the check below.
        const Reply r = send(static_cast<uint16_t>(1000 + Depth), QByteArray(1, static_cast<char>(Depth)));
        if (r.ok && r.code == 1000 + Depth && r.payload == QByteArray(1, static_cast<char>(Depth)))
            ++answered;
    };
    issue(0);
    EXPECT_EQ(extraResult, 0);
    EXPECT_EQ(answered, TIPClientTrading::kSlotCount);
    EXPECT_TRUE(log.contains("!!! Error TIPClientTrading Message pool to small"));
    // Gives any stray frame time to arrive. held still being 100 afterwards shows that the failed
    // request never reached the server.
    pumpFor(50);
    EXPECT_EQ(held.size(), static_cast<std::size_t>(TIPClientTrading::kSlotCount)); // the 101st sent nothing
}

TEST_F(TradingTest, FramesNoWaitingRequestOwnsArePushes)
{
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    struct Row {
        const char* name;
        uint32_t token;
        uint16_t code;
        QByteArray payload;
    };
    // The three rows are token 0, a token that no slot holds, and the token of slot 3 while it is
    // not in use. Each must reach OnPushData with its code and payload intact.
    const std::vector<Row> rows = {
        { "token 0", 0, 5105, "positions" },
        { "unknown token", 0xDEADBEEF, 777, "xyz" },
        { "token of a free slot", client.Slot(3).Token, 301, "" },
    };
    for (const Row& r : rows) {
        pushes.clear();
        server.sendFrame(tradingBody(r.token, r.code, r.payload));
        ASSERT_TRUE(pumpUntil([&] { return !pushes.empty(); })) << r.name;
        EXPECT_EQ(pushes[0].first, r.code) << r.name;
        EXPECT_EQ(pushes[0].second, r.payload) << r.name;
    }
}

TEST_F(TradingTest, LateReplyIsAPushNotTheNextRequestsReply)
{
    QByteArray first;
    // Holds the first request without answering. The second request then triggers the late reply
    // under the first request's token, followed by the proper reply.
    server.OnFrame = [&](TFrameServer& S, const QByteArray& Body) {
        if (first.isEmpty()) {
            first = Body; // held past the client's time-out
            return;
        }
        S.sendFrame(tradingBody(tokenOf(first), 4242, "late"));
        S.sendFrame(tradingBody(tokenOf(Body), codeOf(Body), "on time"));
    };
    client.TimeOut = 300;
    TLogTail log;
    // Slot 1 times out. The next request then takes slot 2, because AllocSlot skips the last slot,
    // so the late token names a free slot and is dispatched as a push.
    EXPECT_FALSE(send(4242, "a").ok);
    EXPECT_TRUE(log.contains(";TIPClientTrading.SendData TimeOut Code=4242\r\n"));
    EXPECT_TRUE(log.contains(";TIPClientTrading.SendData no rev 4242\r\n"));
    client.TimeOut = 10000;
    const Reply r = send(4243, "b");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.code, 4243);
    EXPECT_EQ(r.payload, QByteArray("on time"));
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].first, 4242);
    EXPECT_EQ(pushes[0].second, QByteArray("late"));
}

TEST_F(TradingTest, BodiesShorterThanSixBytesAreDropped)
{
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    // Bodies of 0 to 5 bytes cannot hold a token and a code, so none of them may produce a push.
    for (int n = 0; n < 6; ++n)
        server.sendFrame(QByteArray(n, '\x01'));
    server.sendRaw("\rSendOK"); // a keep-alive of the server's own
    server.sendFrame(tradingBody(0, 1, "end"));
    ASSERT_TRUE(pumpUntil([&] { return !pushes.empty(); }));
    // Pumps a little longer so that any extra push caused by the short bodies would be counted.
    pumpFor(20);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].first, 1);
}

TEST_F(TradingTest, RequestWithoutLinkFailsWithoutLogLine)
{
    // Both SendData and PostData must fail quietly when the connection cannot be made.
    client.RemotePort = 1; // nothing listens there
    TLogTail log;
    EXPECT_FALSE(send(301, "x").ok);
    EXPECT_FALSE(client.PostData(323, "x", 1));
    EXPECT_FALSE(log.contains("TIPClientTrading"));
    EXPECT_FALSE(log.contains("SetDataToSend"));
}

TEST_F(TradingTest, TestLinkRejectsMissingHostOrPortWithoutTouchingTheLink)
{
    client.SetConnected(true);
    ASSERT_TRUE(client.Connected());
    struct Row {
        const char* name;
        std::string host;
        int port;
    };
    const std::vector<Row> rows = { { "empty host", "", server.port() }, { "port 0", "127.0.0.1", 0 } };
    for (const Row& r : rows) {
        // -7 is a marker value: it must still be there after the call, which shows that the
        // rejected call never wrote elapsed.
        int elapsed = -7;
        EXPECT_FALSE(client.TestLink(r.host, r.port, elapsed)) << r.name;
        EXPECT_EQ(elapsed, -7) << r.name;
        EXPECT_TRUE(client.Connected()) << r.name;
    }
    pumpFor(20);
    // A single connection shows that neither rejected call dropped the existing link or
    // reconnected.
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(TradingTest, TestLinkTimesAnEchoAndRestoresTheHost)
{
    struct Row {
        const char* name;
        uint16_t replyCode;
        bool ok;
    };
    const std::vector<Row> rows = { { "echo answered", 0xFFFF, true }, { "other reply code", 101, false } };
    for (const Row& r : rows) {
        TFrameServer echo;
        // Answers the echo under its own token with the row's code. TestLink succeeds only when
        // that code is 0xFFFF.
        echo.OnFrame = [&](TFrameServer& S, const QByteArray& Body) {
            S.sendFrame(tradingBody(tokenOf(Body), r.replyCode));
        };
        // The host and port are set to values the test never connects to, so it is visible
        // afterwards that TestLink restores them.
        client.RemoteHost = "trade.example";
        client.RemotePort = 4791;
        int elapsed = -1;
        EXPECT_EQ(client.TestLink("127.0.0.1", echo.port(), elapsed), r.ok) << r.name;
        // elapsed is written whether or not the reply code matched. After the call the client is
        // disconnected.
        EXPECT_GE(elapsed, 0) << r.name;
        EXPECT_FALSE(client.Connected()) << r.name;
        EXPECT_EQ(client.RemoteHost, "trade.example") << r.name;
        EXPECT_EQ(client.RemotePort, 4791) << r.name;
        ASSERT_EQ(echo.bodies.size(), 1) << r.name;
        EXPECT_EQ(codeOf(echo.bodies[0]), 0xFFFF) << r.name;
        // The echo request carries code 0xFFFF and 1024 zero bytes of payload.
        EXPECT_EQ(echo.bodies[0].mid(6), QByteArray(1024, '\0')) << r.name;
    }
}

TEST_F(TradingTest, TestLinkToNothingFailsAndLeavesElapsedAlone)
{
    int elapsed = -7;
    // Nothing listens on port 1. The call fails, leaves elapsed alone, and the fixture's host and
    // port are back in place afterwards.
    EXPECT_FALSE(client.TestLink("127.0.0.1", 1, elapsed));
    EXPECT_EQ(elapsed, -7);
    EXPECT_EQ(client.RemoteHost, "127.0.0.1");
    EXPECT_EQ(client.RemotePort, server.port());
}

TEST_F(TradingTest, PushHandlerMayWaitForAReplyOfItsOwn)
{
    // Answers only requests with a nonzero token, so the token-0 push frame sent below gets no
    // reply of its own.
    server.OnFrame = [](TFrameServer& S, const QByteArray& Body) {
        if (tokenOf(Body) != 0)
            S.sendFrame(tradingBody(tokenOf(Body), 301, "customer"));
    };
    Reply inner;
    // The handler blocks in a nested SendData while the push dispatch is still on the stack, and
    // the reply must still find the waiting slot.
    client.OnPushData = [&](TIPClientTrading*, uint16_t Code, int, const uint8_t*) {
        if (Code == 5105)
            inner = send(301, "who");
    };
    client.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return server.clientConnected(); }));
    server.sendFrame(tradingBody(0, 5105, "p"));
    ASSERT_TRUE(pumpUntil([&] { return inner.ok; }));
    EXPECT_EQ(inner.payload, QByteArray("customer"));
}

} // namespace
} // namespace zeb
