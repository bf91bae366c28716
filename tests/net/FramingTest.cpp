/*
 * Tests the wire framing and the SOCKS4 helpers. appendFrame writes a body, either bare or as a
 * little-endian length plus a zlib stream, then the "SendOK" terminator. inflateBody turns the
 * compressed form back into the plain body in place, and it reports why it refuses a bad one.
 * TTerminatorSplitter cuts a byte stream back into bodies at the terminator, wherever the reads
 * happen to split it. buildSocks4Request and socks4ReplyCode are checked against byte-exact
 * requests and replies.
 */
#include "net/Framing.h"
#include "net/Socks4.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

using test::compressed;
using test::le32;

TEST(Framing, CompressedBodyCarriesLengthAndZlibStream)
{
    // Six bytes, so the length prefix written below must be 6.
    const QByteArray body("\x01\x02\x03\x04\x05\x06", 6);
    QByteArray frame;
    ASSERT_TRUE(appendFrame(frame, body.constData(), body.size(), true));
    // The first four bytes are the length 6 as a little-endian 32-bit value; the fifth is the zlib
    // header byte that starts the stream.
    EXPECT_EQ(frame.left(5), QByteArray("\x06\x00\x00\x00\x78", 5));
    EXPECT_TRUE(frame.endsWith("SendOK"));
    // chopped(6) strips the six-byte terminator, which leaves exactly the length-prefixed stream
    // that inflateBody accepts.
    QByteArray wire = frame.chopped(6);
    ASSERT_EQ(inflateBody(wire), TInflateResult::Ok);
    EXPECT_EQ(wire, body);
}

TEST(Framing, BodyWithoutCompressionOrEmptyGoesBare)
{
    struct Row {
        QByteArray body;
        bool compress;
        QByteArray wire;
    };
    // An empty body gets no length or zlib stream even when compression is asked for, so only the
    // terminator goes out.
    const std::vector<Row> rows = {
        { QByteArray(), true, QByteArray("SendOK") },
        { QByteArray(), false, QByteArray("SendOK") },
        { QByteArray("abc"), false, QByteArray("abcSendOK") },
    };
    for (const Row& r : rows) {
        QByteArray frame;
        ASSERT_TRUE(appendFrame(frame, r.body.constData(), r.body.size(), r.compress));
        EXPECT_EQ(frame, r.wire) << r.body.toStdString();
    }
}

TEST(Framing, InflateRejectsBadBodiesAndLeavesThemUntouched)
{
    // compressed() gives the length prefix 100 followed by the zlib stream, with no terminator;
    // the bad bodies below are built from it.
    const QByteArray good = compressed(QByteArray(100, 'x'));
    QByteArray truncated = good.left(good.size() - 5);
    // A prefix off by one in either direction must give LengthMismatch, so the inflated size is
    // compared with the prefix exactly.
    QByteArray shortPrefix = le32(99) + good.mid(4);
    QByteArray longPrefix = le32(101) + good.mid(4);
    QByteArray garbage = le32(10) + QByteArray("not a zlib stream");
    // 0xFFFFFFFF read as a signed 32-bit length is -1.
    QByteArray negative = le32(0xFFFFFFFF) + good.mid(4);
    QByteArray huge = le32(64 * 1024 * 1024 + 1) + QByteArray(70000, '\0');
    // A prefix that is plausible in itself but too large for the stream behind it is refused
    // before any inflating.
    QByteArray impossible = le32(1000000) + good.mid(4); // 1 MB out of ~14 bytes
    struct Row {
        const char* name;
        QByteArray body;
        TInflateResult result;
    };
    const std::vector<Row> rows = {
        { "three bytes", QByteArray("\x01\x02\x03", 3), TInflateResult::TooShort },
        { "keep-alive CR", QByteArray("\r"), TInflateResult::TooShort },
        { "truncated stream", truncated, TInflateResult::BadStream },
        { "prefix one too small", shortPrefix, TInflateResult::LengthMismatch },
        { "prefix one too large", longPrefix, TInflateResult::LengthMismatch },
        { "not zlib", garbage, TInflateResult::BadStream },
        { "negative length", negative, TInflateResult::BadLength },
        { "above 64 MiB", huge, TInflateResult::BadLength },
        { "more than deflate can expand", impossible, TInflateResult::BadLength },
    };
    for (const Row& r : rows) {
        // Work on a copy, so the second check can show that a refused body comes back byte for
        // byte unchanged.
        QByteArray b = r.body;
        EXPECT_EQ(inflateBody(b), r.result) << r.name;
        EXPECT_EQ(b, r.body) << r.name;
    }
}

TEST(Framing, InflateAcceptsEmptyAndZeroLengthBodies)
{
    QByteArray empty;
    EXPECT_EQ(inflateBody(empty), TInflateResult::Ok);
    EXPECT_TRUE(empty.isEmpty());
    // A peer may also send an empty body in the long form.
    QByteArray zero = le32(0) + QByteArray::fromHex("789c030000000001");
    EXPECT_EQ(inflateBody(zero), TInflateResult::Ok);
    EXPECT_TRUE(zero.isEmpty());
}

// Splits the concatenation of Chunks and returns the complete frames.
std::vector<std::string> splitFrames(const std::vector<std::string>& Chunks, std::string* Rest = nullptr)
{
    // The splitter may hand over one frame in several pieces; eol is true only on the piece that
    // ends at a terminator, and this callback always returns true.
    TTerminatorSplitter splitter;
    std::vector<std::string> frames;
    std::string current;
    for (const std::string& c : Chunks) {
        splitter.feed(c.data(), static_cast<qsizetype>(c.size()), [&](const char* d, qsizetype n, bool eol) {
            current.append(d, static_cast<std::size_t>(n));
            if (eol) {
                frames.push_back(current);
                current.clear();
            }
            return true;
        });
    }
    // Rest gets what was delivered after the last complete frame; bytes the splitter still holds
    // back as a possible terminator start are not in it.
    if (Rest)
        *Rest = current;
    return frames;
}

TEST(Framing, SplitterFindsTerminatorHoweverTheStreamIsCut)
{
    struct Row {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> frames;
    };
    // In "false start across reads" the trailing "Sen" is held back, then released as body once
    // the next read's 'S' breaks the match, and that 'S' begins the real terminator.
    const std::vector<Row> rows = {
        { "one frame", { "abcSendOK" }, { "abc" } },
        { "two frames in one segment", { "abcSendOKdefSendOK" }, { "abc", "def" } },
        { "body split over reads", { "ab", "c", "dSendOK" }, { "abcd" } },
        { "terminator split 1/5", { "abcS", "endOK" }, { "abc" } },
        { "terminator split 3/3", { "abcSen", "dOK" }, { "abc" } },
        { "terminator split 5/1", { "abcSendO", "K" }, { "abc" } },
        { "terminator byte by byte", { "x", "S", "e", "n", "d", "O", "K" }, { "x" } },
        { "false start before terminator", { "SSendOK" }, { "S" } },
        { "false start across reads", { "abSen", "SendOK" }, { "abSen" } },
        { "empty frame", { "SendOK" }, { "" } },
        { "frame and a half", { "aSendOKbc" }, { "a" } },
    };
    for (const Row& r : rows)
        EXPECT_EQ(splitFrames(r.chunks), r.frames) << r.name;
}

TEST(Framing, SplitterHoldsBackOnlyAPossibleTerminatorStart)
{
    TTerminatorSplitter splitter;
    std::string delivered;
    // The last four bytes "Send" could begin "SendOK", so they are held back; "abcd" cannot, and
    // it is delivered at once.
    splitter.feed("abcdSend", 8, [&](const char* d, qsizetype n, bool) {
        delivered.append(d, static_cast<std::size_t>(n));
        return true;
    });
    EXPECT_EQ(delivered, "abcd");
    EXPECT_EQ(splitter.pendingSize(), 4);
}

TEST(Socks4, RequestLayout)
{
    struct Row {
        const char* name;
        std::string host;
        int port;
        std::string user;
        QByteArray request;
    };
    const std::vector<Row> rows = {
        { "IPv4 address", "127.0.0.1", 4791, "", QByteArray("\x04\x01\x12\xB7\x7F\x00\x00\x01\x00", 9) },
        { "with user", "10.1.2.3", 80, "bob",
            QByteArray("\x04\x01\x00\x50\x0A\x01\x02\x03"
                       "bob\x00",
                12) },
        { "host name: 4a", "localhost", 1, "u",
            QByteArray("\x04\x01\x00\x01\x00\x00\x00\x01u\x00localhost\x00", 20) },
        { "port 0", "127.0.0.1", 0, "", QByteArray() },
        { "port too large", "127.0.0.1", 65536, "", QByteArray() },
        { "empty host", "", 80, "", QByteArray() },
        { "zero byte in user", "127.0.0.1", 80, std::string("a\0b", 3), QByteArray() },
    };
    for (const Row& r : rows)
        EXPECT_EQ(buildSocks4Request(r.host, r.port, r.user), r.request) << r.name;
}

TEST(Socks4, ReplyCode)
{
    // The status is the second byte: 0x5A is 90 and 0x5B is 91. A first byte other than 0, or a
    // reply shorter than eight bytes, gives -1.
    EXPECT_EQ(socks4ReplyCode(QByteArray("\x00\x5A\x00\x00\x00\x00\x00\x00", 8)), 90);
    EXPECT_EQ(socks4ReplyCode(QByteArray("\x00\x5B\x00\x00\x00\x00\x00\x00", 8)), 91);
    EXPECT_EQ(socks4ReplyCode(QByteArray("\x05\x5A\x00\x00\x00\x00\x00\x00", 8)), -1);
    EXPECT_EQ(socks4ReplyCode(QByteArray("\x00\x5A", 2)), -1);
}

} // namespace
} // namespace zeb
