/*
 * Packs and unpacks the little-endian wire records that the terminal and the dealer share: error
 * payloads, order receipts, password-change requests, chart request headers and history bars. The
 * byte helpers build values one byte at a time, so the results do not depend on the host's byte
 * order. Text fields have a fixed width and are zero-padded. Encoders cut a text one byte short of
 * its field so that a terminator remains, and decoders stop at the first zero or at the field's
 * end.
 */
#include "model/Protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zeb {

namespace {

// The DataSymbol field of the 148-byte chart request header, bytes 68 to 79.
constexpr std::size_t kSymbolAt = 68;
constexpr std::size_t kSymbolWidth = 12;

// Up to the first zero of the Width bytes at P.
std::string zeroTerminated(const uint8_t* P, std::size_t Width)
{
    std::size_t n = 0;
    // Stops at Width, so a field without a zero is read whole and never beyond it.
    while (n < Width && P[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(P), n);
}

} // namespace

double readLeDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    // p[7] is shifted in first and ends as the top byte; p[0] becomes the lowest.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    return std::bit_cast<double>(bits);
}

void writeLe16(uint8_t* p, uint16_t V)
{
    p[0] = static_cast<uint8_t>(V & 0xFF);
    p[1] = static_cast<uint8_t>(V >> 8);
}

void writeLe32(uint8_t* p, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(V >> (8 * i));
}

void writeLeDouble(uint8_t* p, double V)
{
    const uint64_t bits = std::bit_cast<uint64_t>(V);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

std::string ErrorPayload(int32_t Code)
{
    std::string s(4, '\0');
    writeLe32(reinterpret_cast<uint8_t*>(s.data()), static_cast<uint32_t>(Code));
    return s;
}

int32_t ErrorCodeOf(const uint8_t* Data, int Len)
{
    // A null or short buffer maps to kErrUnknown instead of reading past its end.
    if (!Data || Len < 4)
        return kErrUnknown;
    return static_cast<int32_t>(readLe32(Data));
}

bool TOrderReceipt::Decode(const uint8_t* Data, std::size_t Len, TOrderReceipt& R)
{
    if (!Data || Len != kSize)
        return false;
    R.BillId = zeroTerminated(Data, 12);
    R.Price = readLeDouble(Data + 12);
    R.Status = readLe16(Data + 20);
    R.MessageId = readLe16(Data + 22);
    return true;
}

void TOrderReceipt::Encode(uint8_t* Out) const
{
    // Zeroing first makes the terminator and the padding after the bill number zero.
    std::memset(Out, 0, kSize);
    std::memcpy(Out, BillId.data(), std::min<std::size_t>(BillId.size(), 11));
    writeLeDouble(Out + 12, Price);
    writeLe16(Out + 20, Status);
    writeLe16(Out + 22, MessageId);
}

std::string TOrderReceipt::Encode() const
{
    std::string s(kSize, '\0');
    Encode(reinterpret_cast<uint8_t*>(s.data()));
    return s;
}

std::string TPasswordChange::Encode() const
{
    // Bytes 19 and 40 are never written, so both texts stay zero-terminated.
    std::string rec(kSize, '\0');
    std::memcpy(rec.data(), CustId.data(), std::min<std::size_t>(CustId.size(), 19));
    rec[20] = static_cast<char>(Kind);
    std::memcpy(rec.data() + 21, Digest.data(), std::min<std::size_t>(Digest.size(), 19));
    return rec;
}

bool TPasswordChange::Decode(const uint8_t* Data, std::size_t Len, TPasswordChange& R)
{
    // A longer buffer is accepted; only its first 41 bytes are read.
    if (!Data || Len < kSize)
        return false;
    R.CustId = zeroTerminated(Data, 20);
    R.Kind = Data[20];
    R.Digest = zeroTerminated(Data + 21, 20);
    return true;
}

std::string BuildPasswordChange(const std::string& CustId, uint8_t Kind, const std::string& NewDigest)
{
    TPasswordChange r;
    r.CustId = CustId;
    r.Kind = Kind;
    r.Digest = NewDigest;
    return r.Encode();
}

std::string TChartRequest::DataSymbolOf(const uint8_t* Header)
{
    return zeroTerminated(Header + kSymbolAt, kSymbolWidth);
}

std::string TChartRequest::DataSymbol() const
{
    return DataSymbolOf(Bytes.data());
}

void TChartRequest::SetDataSymbol(std::string_view Symbol)
{
    // Clearing all 12 bytes first leaves no tail of a longer earlier symbol.
    std::fill_n(Bytes.begin() + kSymbolAt, kSymbolWidth, uint8_t(0));
    std::memcpy(
        Bytes.data() + kSymbolAt, Symbol.data(), std::min<std::size_t>(Symbol.size(), kSymbolWidth - 1));
}

int32_t TChartRequest::readInt(std::size_t At) const
{
    return static_cast<int32_t>(readLe32(Bytes.data() + At));
}

void TChartRequest::writeInt(std::size_t At, int32_t Value)
{
    writeLe32(Bytes.data() + At, static_cast<uint32_t>(Value));
}

THistoryBar THistoryBar::Decode(const uint8_t* P)
{
    THistoryBar b;
    // P must hold 44 bytes; Low comes before High on the wire.
    b.Time = readLe32(P);
    b.Open = readLeDouble(P + 4);
    b.Low = readLeDouble(P + 12);
    b.High = readLeDouble(P + 20);
    b.Close = readLeDouble(P + 28);
    std::memcpy(b.Extra.data(), P + 36, b.Extra.size());
    return b;
}

void THistoryBar::Encode(uint8_t* Out) const
{
    writeLe32(Out, Time);
    writeLeDouble(Out + 4, Open);
    writeLeDouble(Out + 12, Low);
    writeLeDouble(Out + 20, High);
    writeLeDouble(Out + 28, Close);
    std::memcpy(Out + 36, Extra.data(), Extra.size());
}

} // namespace zeb
