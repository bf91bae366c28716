// The GBK <-> UTF-8 codec: conversions, and malformed input never crashes.

#include "Public/Codec.h"

#include <gtest/gtest.h>

using namespace zeb;

namespace {

// Each row pairs a GBK byte string with its UTF-8 text, and the loop checks it three ways: GBK to
// UTF-8, UTF-8 back to GBK, and a round trip through UTF-16. ASCII and the empty string must come
// through unchanged.
TEST(Codec, RoundTripsChineseText)
{
    const std::pair<const char*, const char*> rows[] = {
        { "\xD0\xC5\xCF\xA2", "信息" },
        { "\xD1\xAF\xCE\xCA", "询问" },
        { "abc", "abc" },
        { "", "" },
        { "\x80", "€" },
        { "\xC7\xEB\xB5\xC8\xB4\xFD,\xB6\xA9\xB5\xA5", "请等待,订单" },
    };
    for (auto [gbk, utf8] : rows) {
        EXPECT_EQ(GbkToUtf8(gbk), utf8);
        EXPECT_EQ(Utf8ToGbk(utf8), gbk);
        EXPECT_EQ(Utf16ToGbk(GbkToUtf16(gbk)), gbk);
    }
    EXPECT_EQ(GbkToUtf16("\xD0\xC5"), u"信");
}

// GBK to UTF-8 turns each undecodable byte, and a lead byte with nothing after it, into U+FFFD
// (bytes EF BF BD). An embedded NUL passes through. UTF-8 to GBK emits one "?" for each broken
// sequence.
TEST(Codec, SubstitutesInvalidInput)
{
    const std::pair<std::string, std::string> toUtf8[] = {
        { "a\xFF"
          "b",
            "a\xEF\xBF\xBD"
            "b" }, // 0xFF is no GBK byte
        { "ab\xD0", "ab\xEF\xBF\xBD" }, // lead byte cut off at the end
        { std::string("a\0b", 3), std::string("a\0b", 3) },
    };
    for (const auto& [in, out] : toUtf8)
        EXPECT_EQ(GbkToUtf8(in), out);
    const std::pair<std::string, std::string> toGbk[] = {
        { "a\xC3"
          "b",
            "a?b" }, // broken UTF-8
        { "\xF0\x9F\x98\x80!", "?!" }, // no GBK form: one "?" per character
        { "\xE4\xBD", "?" },
    };
    for (const auto& [in, out] : toGbk)
        EXPECT_EQ(Utf8ToGbk(in), out);
    EXPECT_EQ(Utf16ToGbk(u"\U0001F600x"), "?x");
    // A lone high surrogate with no partner also becomes a single "?".
    EXPECT_EQ(Utf16ToGbk(std::u16string(1, char16_t(0xD800))), "?");
}

// 3000 repeats of a two-byte character plus "x" make 9000 input bytes. Each character takes 3
// UTF-8 bytes, so the output is 3000 × (3 + 1) = 12000.
TEST(Codec, LongInputCrossesTheWorkBuffer)
{
    std::string gbk;
    for (int i = 0; i < 3000; ++i)
        gbk += "\xD0\xC5x";
    std::string utf8 = GbkToUtf8(gbk);
    EXPECT_EQ(utf8.size(), 3000u * 4);
    EXPECT_EQ(Utf8ToGbk(utf8), gbk);
}

} // namespace
