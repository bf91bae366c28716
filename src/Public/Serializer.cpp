/*
 * Reads and writes records in a fixed little-endian binary layout, one field after another in
 * property-table order, with no names or tags on the wire. TSerializer always writes into its own
 * memory stream; it reads from that stream unless an external buffer (m_in, m_inLen, m_inPos) is
 * set, which ReadFromBuffer and LoadCollectionFromStream set for one call and reset afterwards.
 * The per-kind primitives take a property name they do not use, so the bytes depend only on kind
 * and value. Every short read throws EReadError, and the buffer, stream and collection entry
 * points turn exceptions into a false result.
 */
#include "Public/Serializer.h"

#include "Public/Collection.h"
#include "Public/Utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace zeb {

namespace {

const char kReadError[] = "Stream read error";

// Least significant byte first: uint16_t 0x1234 is written as 34 12. Going through the unsigned
// type keeps shifts of negative values defined.
template <class T>
void putLE(TMemoryStream& S, T Value)
{
    uint8_t bytes[sizeof(T)];
    auto u = static_cast<std::make_unsigned_t<T>>(Value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    S.Write(bytes, sizeof(T));
}

// The value is assembled unsigned, then cast back to T, so a signed T gets its two's complement
// sign: bytes FF FF as int16_t give -1.
template <class T>
T getLE(const uint8_t* P)
{
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<std::make_unsigned_t<T>>(u | (static_cast<std::make_unsigned_t<T>>(P[i]) << (8 * i)));
    return static_cast<T>(u);
}

// Gives INT64_MIN for NaN and for anything outside [-2^63, 2^63). nearbyint follows the current
// rounding mode, so under the default mode 2.5 becomes 2.
int64_t roundToInt64(double V)
{
    // Out-of-range and NaN values would be undefined behaviour to convert.
    if (!(V >= -9.2233720368547758e18 && V < 9.2233720368547758e18))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::nearbyint(V));
}

// IEEE double <-> x87 80-bit extended: 64-bit mantissa with an explicit
// integer bit, 15-bit exponent biased by 16383, sign.
void doubleToExtended(double V, uint8_t Out[10])
{
    uint64_t bits;
    std::memcpy(&bits, &V, sizeof bits);
    uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
    int exp = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t frac = bits & 0xFFFFFFFFFFFFFull;
    uint64_t mant = 0;
    uint16_t e = 0;
    // Infinity and NaN keep the all-ones exponent; the integer bit is set and the 52 fraction bits
    // move to the top of the 64-bit mantissa.
    if (exp == 0x7FF) {
        e = 0x7FFF;
        mant = 0x8000000000000000ull | (frac << 11);
    } else if (exp == 0) {
        // A subnormal is shifted left until the implicit-bit position is set, lowering the
        // exponent by each shift; zero falls through with mantissa and exponent 0, keeping only
        // the sign.
        if (frac != 0) { // subnormal double: normal as extended
            int shift = 0;
            while ((frac & (1ull << 52)) == 0) {
                frac <<= 1;
                ++shift;
            }
            e = static_cast<uint16_t>(1 - 1023 - shift + 16383);
            mant = frac << 11;
        }
    } else {
        // Rebiased exponent: 1.0 has exp 1023, giving 16383 (0x3FFF) with mantissa
        // 0x8000000000000000.
        e = static_cast<uint16_t>(exp - 1023 + 16383);
        mant = 0x8000000000000000ull | (frac << 11);
    }
    for (int i = 0; i < 8; ++i)
        Out[i] = static_cast<uint8_t>(mant >> (8 * i));
    // Bytes 8 and 9 hold sign and exponent, low byte first.
    uint16_t se = static_cast<uint16_t>(sign | e);
    Out[8] = static_cast<uint8_t>(se);
    Out[9] = static_cast<uint8_t>(se >> 8);
}

double extendedToDouble(const uint8_t In[10])
{
    uint64_t mant = getLE<uint64_t>(In);
    uint16_t se = getLE<uint16_t>(In + 8);
    bool negative = (se & 0x8000) != 0;
    int e = se & 0x7FFF;
    double v;
    // Shifting out the integer bit tells infinity (no other mantissa bits) from NaN.
    if (e == 0x7FFF)
        v = (mant << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else if (mant == 0)
        v = 0.0;
    else
        v = std::ldexp(static_cast<double>(mant), e - 16383 - 63);
    // The sign is applied last, so a negative zero comes back as -0.0.
    return negative ? -v : v;
}

} // namespace

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(const void* Data, std::size_t Size)
    : m_data(static_cast<const uint8_t*>(Data), static_cast<const uint8_t*>(Data) + Size)
{
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_pos = 0;
}

// Writes at the current position, overwriting existing bytes and growing the buffer past its end;
// the early return keeps memcpy from seeing a zero count.
void TMemoryStream::Write(const void* Data, std::size_t Count)
{
    if (Count == 0)
        return;
    if (m_pos + Count > m_data.size())
        m_data.resize(m_pos + Count);
    std::memcpy(m_data.data() + m_pos, Data, Count);
    m_pos += Count;
}

// The pointer points into the buffer and stays valid only until the next Write that grows it or
// Clear.
const uint8_t* TMemoryStream::Take(std::size_t Count)
{
    if (Count > Remaining())
        throw EReadError(kReadError);
    const uint8_t* p = m_data.data() + m_pos;
    m_pos += Count;
    return p;
}

void TMemoryStream::Read(void* Data, std::size_t Count)
{
    const uint8_t* p = Take(Count);
    if (Count)
        std::memcpy(Data, p, Count);
}

// Clamped, so a position past the end lands on the end.
void TMemoryStream::Seek(std::size_t Pos)
{
    m_pos = std::min(Pos, m_data.size());
}

// On open or read failure the stream's contents and position are left as they were.
bool TMemoryStream::LoadFromFile(const std::string& FileName)
{
    std::ifstream in(std::filesystem::path(NativePath(FileName)), std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    m_data = std::move(bytes);
    m_pos = 0;
    return true;
}

// The whole buffer is saved whatever the current position.
bool TMemoryStream::SaveToFile(const std::string& FileName) const
{
    return WriteFileAtomic(FileName,
                           std::string_view(reinterpret_cast<const char*>(m_data.data()), m_data.size()));
}

// ---- TSerializer: primitives ----

const uint8_t* TSerializer::take(std::size_t Count)
{
    // Bounds are checked against the external buffer, whose position never exceeds its length, so
    // the subtraction cannot wrap.
    if (!m_in)
        return m_stream.Take(Count);
    if (Count > m_inLen - m_inPos)
        throw EReadError(kReadError);
    const uint8_t* p = m_in + m_inPos;
    m_inPos += Count;
    return p;
}

// The value is truncated to the kind's width: 300 as Int8 writes 0x2C. Other kinds write nothing.
void TSerializer::WriteOrdinal(std::string_view, TPropKind OrdType, int64_t Value)
{
    switch (OrdType) {
    case TPropKind::Int8:
    case TPropKind::UInt8:
        putLE<uint8_t>(m_stream, static_cast<uint8_t>(Value));
        break;
    case TPropKind::Int16:
    case TPropKind::UInt16:
        putLE<uint16_t>(m_stream, static_cast<uint16_t>(Value));
        break;
    case TPropKind::Int32:
    case TPropKind::UInt32:
        putLE<uint32_t>(m_stream, static_cast<uint32_t>(Value));
        break;
    default:
        break;
    }
}

void TSerializer::WriteInt64(std::string_view, int64_t Value)
{
    putLE<uint64_t>(m_stream, static_cast<uint64_t>(Value));
}

// Four bytes with the value in the first and zeros after.
void TSerializer::WriteEnum(std::string_view, uint8_t Value)
{
    putLE<uint32_t>(m_stream, Value);
}

// A 32-bit count of UTF-16 units, then the units; no terminator.
void TSerializer::WriteWideString(std::string_view, const std::u16string& Value)
{
    putLE<int32_t>(m_stream, static_cast<int32_t>(Value.size()));
    for (char16_t c : Value)
        putLE<uint16_t>(m_stream, static_cast<uint16_t>(c));
}

// A 32-bit byte count, then the bytes as they are.
void TSerializer::WriteString(std::string_view, const std::string& Value)
{
    putLE<int32_t>(m_stream, static_cast<int32_t>(Value.size()));
    m_stream.Write(Value.data(), Value.size());
}

void TSerializer::WriteFloat(std::string_view Name, double Value)
{
    WriteFloatOfType(Name, TPropKind::Double, Value);
}

void TSerializer::WriteFloatOfType(std::string_view, TPropKind FloatType, double Value)
{
    switch (FloatType) {
    // Narrowed to float, so precision beyond single is lost.
    case TPropKind::Single: {
        float f = static_cast<float>(Value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        putLE<uint32_t>(m_stream, bits);
        break;
    }
    case TPropKind::Extended: {
        uint8_t bytes[10];
        doubleToExtended(Value, bytes);
        m_stream.Write(bytes, sizeof bytes);
        break;
    }
    // Comp and Currency are rounded: 1.23456 as Currency becomes 12345.6, written as 12346.
    case TPropKind::Comp:
        putLE<uint64_t>(m_stream, static_cast<uint64_t>(roundToInt64(Value)));
        break;
    case TPropKind::Currency:
        putLE<uint64_t>(m_stream, static_cast<uint64_t>(roundToInt64(Value * 10000.0)));
        break;
    // Any kind not named above is written as the raw 8-byte double.
    default: { // Double, DateTime
        uint64_t bits;
        std::memcpy(&bits, &Value, sizeof bits);
        putLE<uint64_t>(m_stream, bits);
        break;
    }
    }
}

// Signed kinds are sign-extended, unsigned ones zero-extended; other kinds consume nothing and
// leave Value as it was.
void TSerializer::ReadOrdinal(std::string_view, TPropKind OrdType, int64_t& Value)
{
    switch (OrdType) {
    case TPropKind::Int8:
        Value = static_cast<int8_t>(*take(1));
        break;
    case TPropKind::UInt8:
        Value = *take(1);
        break;
    case TPropKind::Int16:
        Value = getLE<int16_t>(take(2));
        break;
    case TPropKind::UInt16:
        Value = getLE<uint16_t>(take(2));
        break;
    case TPropKind::Int32:
        Value = getLE<int32_t>(take(4));
        break;
    case TPropKind::UInt32:
        Value = getLE<uint32_t>(take(4));
        break;
    default:
        break;
    }
}

void TSerializer::ReadInt64(std::string_view, int64_t& Value)
{
    Value = getLE<int64_t>(take(8));
}

void TSerializer::ReadEnum(std::string_view, uint8_t& Value)
{
    // All four bytes are consumed but only the first is kept.
    Value = take(4)[0];
}

namespace {

[[noreturn]] void invalidStringLength(int32_t N)
{
    char text[80];
    std::snprintf(text, sizeof text, "Stream read error: Invalid string length \"%d", N);
    throw EReadError(text);
}

} // namespace

void TSerializer::ReadWideString(std::string_view, std::u16string& Value, int MaxLen)
{
    // The count is checked against MaxLen (negative means no limit) and against the whole input
    // size before anything is allocated, so a corrupt count cannot force a huge allocation. A
    // negative count yields an empty string with only the four count bytes consumed.
    int32_t n = getLE<int32_t>(take(4));
    std::size_t total = m_in ? m_inLen : m_stream.Size();
    if ((MaxLen >= 0 && MaxLen < n) || 2 * static_cast<int64_t>(n) > static_cast<int64_t>(total))
        invalidStringLength(n);
    // Cleared before the data read, so a short read leaves Value empty.
    Value.clear();
    if (n <= 0)
        return;
    const uint8_t* p = take(2 * static_cast<std::size_t>(n));
    Value.resize(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        Value[static_cast<std::size_t>(i)] = static_cast<char16_t>(getLE<uint16_t>(p + 2 * i));
}

void TSerializer::ReadString(std::string_view, std::string& Value, int MaxLen)
{
    // Same checks as the wide version, but Value is only replaced after a successful read; a short
    // read leaves it unchanged.
    int32_t n = getLE<int32_t>(take(4));
    std::size_t total = m_in ? m_inLen : m_stream.Size();
    if ((MaxLen >= 0 && MaxLen < n) || static_cast<int64_t>(n) > static_cast<int64_t>(total))
        invalidStringLength(n);
    if (n <= 0) {
        Value.clear();
        return;
    }
    const uint8_t* p = take(static_cast<std::size_t>(n));
    Value.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

void TSerializer::ReadFloat(std::string_view Name, double& Value)
{
    ReadFloatOfType(Name, TPropKind::Double, Value);
}

void TSerializer::ReadFloatOfType(std::string_view, TPropKind FloatType, double& Value)
{
    switch (FloatType) {
    case TPropKind::Single: {
        uint32_t bits = getLE<uint32_t>(take(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        Value = f;
        break;
    }
    case TPropKind::Extended:
        Value = extendedToDouble(take(10));
        break;
    case TPropKind::Comp:
        Value = static_cast<double>(getLE<int64_t>(take(8)));
        break;
    // Read back as integer over 10,000: 12346 gives 1.2346.
    case TPropKind::Currency:
        Value = static_cast<double>(getLE<int64_t>(take(8))) / 10000.0;
        break;
    default: {
        uint64_t bits = getLE<uint64_t>(take(8));
        std::memcpy(&Value, &bits, sizeof Value);
        break;
    }
    }
}

// ---- objects ----

void TSerializer::WriteObject(const TPersistentEx& Obj)
{
    // Iterates the sorted table, so the wire order is the layout order with inherited properties
    // merged in; Other properties contribute no bytes.
    for (const TPropInfo& p : Obj.Props()) {
        switch (p.Kind) {
        case TPropKind::Int8:
        case TPropKind::UInt8:
        case TPropKind::Int16:
        case TPropKind::UInt16:
        case TPropKind::Int32:
        case TPropKind::UInt32:
            WriteOrdinal(p.Name, p.Kind, GetOrdProp(Obj, p));
            break;
        case TPropKind::Enum:
            // Boolean fields are written as ordinal 1 or 0.
            WriteEnum(p.Name, PropField<bool>(Obj, p) ? 1 : 0);
            break;
        case TPropKind::Int64:
            WriteInt64(p.Name, PropField<int64_t>(Obj, p));
            break;
        case TPropKind::Double:
            WriteFloat(p.Name, PropField<double>(Obj, p));
            break;
        case TPropKind::DateTime:
        case TPropKind::Single:
        case TPropKind::Extended:
        case TPropKind::Comp:
        case TPropKind::Currency:
            WriteFloatOfType(p.Name, p.Kind, GetFloatProp(Obj, p));
            break;
        case TPropKind::String:
            WriteString(p.Name, PropField<std::string>(Obj, p));
            break;
        case TPropKind::WideString:
            WriteWideString(p.Name, PropField<std::u16string>(Obj, p));
            break;
        case TPropKind::Other:
            break;
        }
    }
}

void TSerializer::ReadObject(TPersistentEx& Obj)
{
    // Mirrors WriteObject field for field; a short read throws midway and leaves earlier
    // properties already assigned.
    for (const TPropInfo& p : Obj.Props()) {
        switch (p.Kind) {
        case TPropKind::Int8:
        case TPropKind::UInt8:
        case TPropKind::Int16:
        case TPropKind::UInt16:
        case TPropKind::Int32:
        case TPropKind::UInt32: {
            int64_t v = 0;
            ReadOrdinal(p.Name, p.Kind, v);
            SetOrdProp(Obj, p, v);
            break;
        }
        case TPropKind::Enum: {
            uint8_t v = 0;
            ReadEnum(p.Name, v);
            PropField<bool>(Obj, p) = v != 0;
            break;
        }
        case TPropKind::Int64: {
            int64_t v = 0;
            ReadInt64(p.Name, v);
            PropField<int64_t>(Obj, p) = v;
            break;
        }
        case TPropKind::Double: {
            double v = 0;
            ReadFloat(p.Name, v);
            PropField<double>(Obj, p) = v;
            break;
        }
        case TPropKind::DateTime:
        case TPropKind::Single:
        case TPropKind::Extended:
        case TPropKind::Comp:
        case TPropKind::Currency: {
            double v = 0;
            ReadFloatOfType(p.Name, p.Kind, v);
            SetFloatProp(Obj, p, v);
            break;
        }
        case TPropKind::String:
            ReadString(p.Name, PropField<std::string>(Obj, p), -1);
            break;
        case TPropKind::WideString:
            ReadWideString(p.Name, PropField<std::u16string>(Obj, p), -1);
            break;
        case TPropKind::Other:
            break;
        }
    }
}

// A null Buf reads as an empty input, so any property read fails. Consumed stays 0 unless the
// whole object was read.
bool TSerializer::ReadFromBuffer(TPersistentEx& Obj, const uint8_t* Buf, std::size_t& Consumed, std::size_t Len)
{
    Consumed = 0;
    m_stream.Clear();
    m_in = Buf;
    m_inLen = Buf ? Len : 0;
    m_inPos = 0;
    bool ok = true;
    try {
        ReadObject(Obj);
        Consumed = m_inPos;
    } catch (const std::exception&) {
        ok = false;
    }
    // Reset so later reads go to the internal stream again and no pointer into the caller's buffer
    // is kept.
    m_in = nullptr;
    m_inLen = m_inPos = 0;
    return ok;
}

bool TSerializer::WriteToBuffer(const TPersistentEx& Obj, uint8_t* Buf, std::size_t& Len, std::size_t MaxLen)
{
    try {
        m_stream.Clear();
        WriteObject(Obj);
    } catch (const std::exception&) {
        return false;
    }
    // Len is left untouched on failure. Output of zero bytes succeeds with Len 0 even when Buf is
    // null.
    if (m_stream.Size() > MaxLen || (!Buf && m_stream.Size() > 0))
        return false;
    if (m_stream.Size())
        std::memcpy(Buf, m_stream.Data(), m_stream.Size());
    Len = m_stream.Size();
    return true;
}

bool TSerializer::WriteObjectToStream(const TPersistentEx& Obj, TMemoryStream& Stream)
{
    try {
        m_stream.Clear();
        WriteObject(Obj);
        // Appends at Stream's current position.
        Stream.Write(m_stream.Data(), m_stream.Size());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TSerializer::LoadCollectionFromFile(TCollectionEx& Collection, const std::string& FileName)
{
    TMemoryStream file;
    if (!file.LoadFromFile(FileName))
        return false;
    return LoadCollectionFromStream(Collection, file);
}

// Items are read back to back until the input is used up, each appended through Add before it is
// read. On failure the half-read item is deleted, earlier items stay in the collection, and the
// result is false. Stream's data is read in place and must not change during the call.
bool TSerializer::LoadCollectionFromStream(TCollectionEx& Collection, const TMemoryStream& Stream)
{
    m_stream.Clear();
    m_in = Stream.Data();
    m_inLen = Stream.Size();
    m_inPos = 0;
    bool ok = true;
    while (m_inPos < m_inLen) {
        TCollectionItemEx* item = Collection.Add();
        std::size_t before = m_inPos;
        try {
            ReadObject(*item);
        } catch (const std::exception&) {
            ok = false;
        }
        // An item class that reads nothing would never reach the end.
        if (ok && m_inPos == before)
            ok = false;
        if (!ok) {
            Collection.Delete(Collection.Count() - 1);
            break;
        }
    }
    m_in = nullptr;
    m_inLen = m_inPos = 0;
    return ok;
}

// Items are written end to end with no count or separators, so loading relies on each item's
// length following from its own data. If writing fails, no file is saved.
bool TSerializer::SaveCollectionToFile(TCollectionEx& Collection, const std::string& FileName)
{
    m_stream.Clear();
    try {
        for (int i = 0; i < Collection.Count(); ++i)
            WriteObject(*Collection.Items(i));
    } catch (const std::exception&) {
        return false;
    }
    return m_stream.SaveToFile(FileName);
}

} // namespace zeb
