#include "Public/Codec.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace zeb {

namespace {

constexpr const char* kGbk = "GBK";
constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kUtf16 = "UTF-16LE";

// One converter per direction and thread: iconv descriptors carry shift state
// and are not safe to share.
class Converter {
public:
    Converter(const char* To, const char* From)
        : m_cd(iconv_open(To, From))
    {
    }
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts In; on a sequence iconv rejects, Skip(rest) tells how many input
    // bytes to drop and Replacement is emitted instead.
    template <class SkipFn> std::string run(std::string_view In, std::string_view Replacement, SkipFn Skip)
    {
        std::string out;
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.reserve(In.size() * 2 + 8);
        char* in = const_cast<char*>(In.data());
        std::size_t inLeft = In.size();
        char buf[1024];
        while (inLeft > 0) {
            char* o = buf;
            std::size_t oLeft = sizeof buf;
            std::size_t r = iconv(m_cd, &in, &inLeft, &o, &oLeft);
            out.append(buf, static_cast<std::size_t>(o - buf));
            if (r != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated sequence at the end)
            std::size_t n = Skip(std::string_view(in, inLeft));
            if (n == 0 || n > inLeft)
                n = 1;
            in += n;
            inLeft -= n;
            out.append(Replacement);
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        iconv(m_cd, nullptr, nullptr, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        return out;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 sequence at the start of S when it is well formed, else 1.
std::size_t utf8SequenceLength(std::string_view S)
{
    auto b = static_cast<uint8_t>(S[0]);
    std::size_t n = b < 0x80 ? 1
        : (b & 0xE0) == 0xC0 ? 2
        : (b & 0xF0) == 0xE0 ? 3
        : (b & 0xF8) == 0xF0 ? 4
                             : 1;
    if (n > S.size()) {
        // Cut off by the end of the text: the well-formed part goes as one.
        for (std::size_t i = 1; i < S.size(); ++i)
            if ((static_cast<uint8_t>(S[i]) & 0xC0) != 0x80)
                return 1;
        return S.size();
    }
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<uint8_t>(S[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// A GBK lead byte takes its trail byte with it when the pair is rejected, so
// that a bad pair becomes one replacement, not two.
std::size_t gbkSequenceLength(std::string_view S)
{
    auto b = static_cast<uint8_t>(S[0]);
    if (b >= 0x81 && b <= 0xFE && S.size() >= 2) {
        auto t = static_cast<uint8_t>(S[1]);
        if (t >= 0x40 && t <= 0xFE && t != 0x7F)
            return 2;
    }
    return 1;
}

std::size_t utf16SequenceLength(std::string_view S)
{
    // Units are little-endian pairs; a surrogate pair goes as one character.
    if (S.size() < 2)
        return 1;
    auto unit
        = [&](std::size_t i) { return static_cast<uint8_t>(S[i]) | (static_cast<uint8_t>(S[i + 1]) << 8); };
    if (S.size() >= 4 && unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF)
        return 4;
    return 2;
}

} // namespace

std::string GbkToUtf8(std::string_view Gbk)
{
    thread_local Converter conv(kUtf8, kGbk);
    return conv.run(Gbk, "\xEF\xBF\xBD", gbkSequenceLength);
}

std::string Utf8ToGbk(std::string_view Utf8)
{
    thread_local Converter conv(kGbk, kUtf8);
    return conv.run(Utf8, "?", utf8SequenceLength);
}

std::u16string GbkToUtf16(std::string_view Gbk)
{
    thread_local Converter conv(kUtf16, kGbk);
    std::string bytes = conv.run(Gbk, std::string_view("\xFD\xFF", 2), gbkSequenceLength);
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(
            static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return out;
}

std::string Utf16ToGbk(std::u16string_view Utf16)
{
    thread_local Converter conv(kGbk, kUtf16);
    std::string bytes(Utf16.size() * 2, '\0');
    for (std::size_t i = 0; i < Utf16.size(); ++i) {
        bytes[2 * i] = static_cast<char>(Utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(Utf16[i] >> 8);
    }
    return conv.run(bytes, "?", utf16SequenceLength);
}

} // namespace zeb
