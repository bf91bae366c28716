// The distribution descriptor "Distribution.dst".

#include "../Public/TempHome.h"

#include "Public/Serializer.h"
#include "Public/Utils.h"
#include "model/SoftDistribution.h"

#include <gtest/gtest.h>

using namespace zeb;
using namespace zeb::test;

namespace {

// Serialises the record through WriteToBuf into a 64 KiB buffer and returns exactly len bytes. A
// failed write is reported through EXPECT_TRUE without stopping the test.
std::string recordBytes(const TSoftDistribution& D)
{
    std::vector<uint8_t> buf(1 << 16);
    std::size_t len = 0;
    EXPECT_TRUE(D.WriteToBuf(buf.data(), buf.size(), len));
    return std::string(reinterpret_cast<const char*>(buf.data()), len);
}

// Encodes V as four little-endian bytes, low byte first: 8 becomes 08 00 00 00. The cast to
// uint32_t keeps a negative value's two's-complement bytes, so -5 becomes FB FF FF FF.
std::string le32(int32_t V)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(V) >> (8 * i)) & 0xFF);
    return s;
}

// The sample uses picture class names that FormatOf recognises, "TGIFImage" and "TBitmap".
void fillSample(TSoftDistribution& d)
{
    d.SoftName = "\xD5\xC5\xC8\xFD"; // GBK
    d.TradeHost = "trade1.example";
    d.TradeHostB = "trade1b.example";
    d.TradePort = 4791;
    d.TickPort = 4792;
    d.TradeHost5B = "https://fund.example";
    d.TradePort5 = 7005;
    d.DataHost = "data.example";
    d.DataPort = 4793;
    d.UserRegType = 1;
    d.ImgSoftTitleClassName = "TGIFImage";
    d.ImgCompTitleClassName = "TBitmap";
}

TEST(SoftDistribution, FieldsInLayoutOrder)
{
    const char* const expected[] = { "AdminUpdateFile", "ClientUpdateFile", "CompanyName", "CompHomepage",
        "CompShortName", "CustPayType", "CustPayUrl", "DataHost", "DataHost2", "DataPort", "DataPort2",
        "ImgCompTitleClassName", "ImgSoftTitleClassName", "ManageUpdateFile", "SoftHelpUrl", "SoftName",
        "SoftStatement", "TickHPort", "TickHPort2", "TickHPort3", "TickHPort4", "TickHPort5", "TickPort",
        "TickPort2", "TickPort3", "TickPort4", "TickPort5", "TradeHost", "TradeHost2", "TradeHost2B",
        "TradeHost3", "TradeHost3B", "TradeHost4", "TradeHost4B", "TradeHost5", "TradeHost5B", "TradeHostB",
        "TradeHostName", "TradeHostName2", "TradeHostName3", "TradeHostName4", "TradeHostName5", "TradePort",
        "TradePort2", "TradePort3", "TradePort4", "TradePort5", "UpdateHost", "UpdatePort", "UserRegType",
        "UserRegUrl" };
    // Names are compared against Sorted(), the same case-insensitive order the record layouts use.
    const TPropTable& props = TSoftDistribution::ClassProps();
    ASSERT_EQ(props.size(), std::size(expected));
    for (std::size_t i = 0; i < props.size(); ++i)
        EXPECT_STREQ(props.Sorted()[i].Name, expected[i]) << i;
    // 31 strings and 20 integers: an empty descriptor record is 51 x 4 bytes.
    EXPECT_EQ(recordBytes(TSoftDistribution()).size(), 51u * 4);
}

// After the record come two pictures, the soft title and then the company title. Each is a 32-bit
// byte count followed by that many bytes. A negative count reads as an empty picture with no
// bytes. A class FormatOf does not know, such as "TPngImage", has its bytes skipped, so the next
// picture still lines up. A count larger than the remaining bytes leaves that picture empty.
TEST(SoftDistribution, PicturesTable)
{
    const std::string gif = "GIF89a\x01\x02";
    const std::string bmp("BM\x10\x00", 4);
    struct Row {
        const char* Name;
        const char* SoftClass;
        const char* CompClass;
        std::string Tail; // after the record
        std::string SoftBytes;
        std::string CompBytes;
    };
    const Row rows[] = {
        { "both pictures", "TGIFImage", "TBitmap", le32(8) + gif + le32(4) + bmp, gif, bmp },
        { "no pictures", "TGIFImage", "TBitmap", le32(0) + le32(0), "", "" },
        { "negative count", "TGIFImage", "TBitmap", le32(-5) + le32(4) + bmp, "", bmp },
        { "unknown format skipped with its bytes", "TPngImage", "TJPEGImage", le32(8) + gif + le32(4) + bmp,
            "", bmp },
        { "second picture cut short", "TGIFImage", "TBitmap", le32(8) + gif + le32(400) + bmp, gif, "" },
        { "counts missing", "TGIFImage", "TBitmap", "", "", "" },
    };
    for (const Row& r : rows) {
        TSoftDistribution src;
        fillSample(src);
        src.ImgSoftTitleClassName = r.SoftClass;
        src.ImgCompTitleClassName = r.CompClass;
        std::string file = recordBytes(src) + r.Tail;
        TSoftDistribution d;
        d.LoadFromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        // The record fields are checked in every row, so a damaged picture tail never spoils the
        // record before it.
        EXPECT_EQ(d.SoftName, src.SoftName) << r.Name;
        EXPECT_EQ(d.TradePort5, 7005) << r.Name;
        EXPECT_EQ(std::string(d.ImgSoftTitle.Bytes.begin(), d.ImgSoftTitle.Bytes.end()), r.SoftBytes)
            << r.Name;
        EXPECT_EQ(std::string(d.ImgCompTitle.Bytes.begin(), d.ImgCompTitle.Bytes.end()), r.CompBytes)
            << r.Name;
    }
    EXPECT_EQ(TDistPicture::FormatOf("TJPEGImage"), "JPEG");
    EXPECT_EQ(TDistPicture::FormatOf("TPngImage"), "");
}

// The file is saved and reloaded. The server accessors take a 1-based index: 1 maps to TradeHost
// and TradeHostB, 5 to TradeHost5B and TradePort5, and 6 is out of range and gives 0. Format "BMP"
// is derived from the class name "TBitmap".
TEST(SoftDistribution, FileRoundTripAndServers)
{
    TempHome home;
    TSoftDistribution src;
    fillSample(src);
    src.ImgCompTitle.Bytes = { 'B', 'M', 0, 1 };
    std::string file = PathJoin({ GetExeDir(), kDistributionFile });
    ASSERT_TRUE(src.SaveDistribution(file));
    TSoftDistribution d;
    d.LoadDistribution(file);
    EXPECT_EQ(d.TradeHostOf(1), "trade1.example");
    EXPECT_EQ(d.TradeHostBOf(1), "trade1b.example");
    EXPECT_EQ(d.TradeHostBOf(5), "https://fund.example");
    EXPECT_EQ(d.TradePortOf(1), 4791);
    EXPECT_EQ(d.TradePortOf(5), 7005);
    EXPECT_EQ(d.TickPortOf(1), 4792);
    EXPECT_EQ(d.TradePortOf(6), 0);
    EXPECT_EQ(d.ImgCompTitle.Format, "BMP");
    EXPECT_EQ(d.ImgCompTitle.Bytes, src.ImgCompTitle.Bytes);
    EXPECT_TRUE(d.ImgSoftTitle.Empty());
}

// A 10000-byte string makes the record longer than 8192 bytes. UserRegType sorts after
// SoftStatement, so reading it back shows that the fields after the long string were read too.
TEST(SoftDistribution, RecordLongerThan8192BytesIsReadWhole)
{
    TSoftDistribution src;
    fillSample(src);
    src.SoftStatement = std::string(10000, 'x');
    std::string file = src.SaveToBytes();
    TSoftDistribution d;
    d.LoadFromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    EXPECT_EQ(d.SoftStatement.size(), 10000u);
    EXPECT_EQ(d.UserRegType, 1);
}

// A missing file throws EFOpenError. An empty file, or a first field claiming 1000 bytes with only
// 5 behind it, throws EReadError.
TEST(SoftDistribution, Failures)
{
    TempHome home;
    TSoftDistribution d;
    EXPECT_THROW(d.LoadDistribution(home.Path("Distribution.dst")), EFOpenError);
    home.Write("Distribution.dst", "");
    EXPECT_THROW(d.LoadDistribution(home.Path("Distribution.dst")), EReadError);
    home.Write("Distribution.dst", le32(1000) + "short");
    EXPECT_THROW(d.LoadDistribution(home.Path("Distribution.dst")), EReadError);
}

} // namespace
