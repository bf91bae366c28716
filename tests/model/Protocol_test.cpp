// The shared wire layouts: what one side writes, the other reads back.
#include "model/Protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

// Views the string's characters as unsigned bytes for Decode and ErrorCodeOf, which take a byte
// pointer and a length; the pointer is valid only while S lives.
const uint8_t* bytes(const std::string& S)
{
    return reinterpret_cast<const uint8_t*>(S.data());
}

TEST(Protocol, PasswordChangeReadsBackWhatItWrites)
{
    const struct {
        const char* Name;
        std::string CustId, Digest;
        std::string ReadId, ReadDigest; // cut to 19 bytes so that a terminator stays
    } rows[] = {
        { "short", "A1001", "0123456789abcdef", "A1001", "0123456789abcdef" },
        { "empty", "", "", "", "" },
        { "19 bytes", std::string(19, 'a'), std::string(19, 'b'), std::string(19, 'a'),
            std::string(19, 'b') },
        { "too long", std::string(30, 'a'), std::string(30, 'b'), std::string(19, 'a'),
            std::string(19, 'b') },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Every row, from empty to 30 characters per field, must build exactly kSize bytes, so the
        // builder pads short fields and cuts long ones rather than growing the message.
        const std::string wire = BuildPasswordChange(row.CustId, 7, row.Digest);
        ASSERT_EQ(wire.size(), TPasswordChange::kSize);
        TPasswordChange got;
        ASSERT_TRUE(TPasswordChange::Decode(bytes(wire), wire.size(), got));
        EXPECT_EQ(got.CustId, row.ReadId);
        EXPECT_EQ(got.Kind, 7);
        EXPECT_EQ(got.Digest, row.ReadDigest);
    }
}

TEST(Protocol, PasswordChangeOfFewerThan41BytesDoesNotRead)
{
    const std::string wire = BuildPasswordChange("A1001", 0, "0123456789abcdef");
    TPasswordChange got;
    // Dropping the last byte of an otherwise valid message makes Decode fail instead of reading
    // past the given length.
    EXPECT_FALSE(TPasswordChange::Decode(bytes(wire), wire.size() - 1, got));
    // Fields that fill their width read to the field's end.
    const std::string full(41, 'x');
    // With no terminator anywhere, each text field reads all 20 of its bytes; the two fields take
    // 40 of the 41 bytes.
    ASSERT_TRUE(TPasswordChange::Decode(bytes(full), full.size(), got));
    EXPECT_EQ(got.CustId, std::string(20, 'x'));
    EXPECT_EQ(got.Digest, std::string(20, 'x'));
}

TEST(Protocol, ReceiptReadsBackWhatItWrites)
{
    TOrderReceipt r;
    r.BillId = "123456789012345"; // cut to 11
    r.Price = 1234.56789;
    r.Status = TOrderReceipt::kRejected;
    r.MessageId = static_cast<uint16_t>(kErrNoMargin);
    const std::string wire = r.Encode();
    ASSERT_EQ(wire.size(), TOrderReceipt::kSize);
    // The bill number occupies offsets 0 to 10, and offset 11 stays zero even though 15 characters
    // were given.
    EXPECT_EQ(wire[11], '\0');
    TOrderReceipt got;
    ASSERT_TRUE(TOrderReceipt::Decode(bytes(wire), wire.size(), got));
    EXPECT_EQ(got.BillId, "12345678901");
    // The price is compared exactly: the layout carries the double as it is, without rounding to
    // any number of decimals.
    EXPECT_EQ(got.Price, r.Price);
    EXPECT_EQ(got.Status, TOrderReceipt::kRejected);
    EXPECT_FALSE(got.Accepted());
    EXPECT_EQ(got.MessageId, kErrNoMargin);
}

TEST(Protocol, ErrorPayloadReadsBackAndShortOnesAreUnknown)
{
    const std::string wire = ErrorPayload(kErrNotLoggedIn);
    // The payload of an error code is exactly these four bytes.
    EXPECT_EQ(wire, std::string("\x26\x4e\x00\x00", 4));
    EXPECT_EQ(ErrorCodeOf(bytes(wire), 4), kErrNotLoggedIn);
    // Fewer than four bytes, or a null pointer, gives kErrUnknown instead of a partial read.
    EXPECT_EQ(ErrorCodeOf(bytes(wire), 3), kErrUnknown);
    EXPECT_EQ(ErrorCodeOf(nullptr, 4), kErrUnknown);
}

TEST(Protocol, HistoryBarAndRequestHeaderReadBack)
{
    THistoryBar bar;
    bar.Time = 0x01020304;
    bar.Open = 1.5;
    bar.Low = 1.25;
    bar.High = 2.75;
    bar.Close = 2;
    // Extra is raw bytes that Encode and Decode carry unchanged, so the test fills it with a
    // little-endian double and reads it back.
    writeLeDouble(bar.Extra.data(), 42);
    std::vector<uint8_t> wire(kHistoryBarSize);
    bar.Encode(wire.data());
    // Time is written little-endian: 0x01020304 puts 0x04 at offset 0 and 0x01 at offset 3.
    EXPECT_EQ(wire[0], 0x04);
    EXPECT_EQ(wire[3], 0x01);
    const THistoryBar got = THistoryBar::Decode(wire.data());
    EXPECT_EQ(got.Time, bar.Time);
    EXPECT_EQ(got.Open, 1.5);
    EXPECT_EQ(got.Low, 1.25);
    EXPECT_EQ(got.High, 2.75);
    EXPECT_EQ(got.Close, 2);
    EXPECT_EQ(readLeDouble(got.Extra.data()), 42);

    TChartRequest req;
    req.SetDataSymbol("ABCDEFGHIJKLMN");
    req.SetPeriod(kPeriodH4);
    req.SetTimeZone(-5);
    // Fourteen characters are stored as eleven, and DataSymbolOf reads the same eleven back from
    // the raw bytes.
    EXPECT_EQ(req.DataSymbol(), "ABCDEFGHIJK");
    EXPECT_EQ(TChartRequest::DataSymbolOf(req.Bytes.data()), "ABCDEFGHIJK");
    EXPECT_EQ(req.Bytes[80], 240);
    EXPECT_EQ(req.Period(), kPeriodH4);
    // A negative zone reads back as -5, so the field keeps its sign.
    EXPECT_EQ(req.TimeZone(), -5);
}

} // namespace
} // namespace zeb
