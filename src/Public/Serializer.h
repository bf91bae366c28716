#pragma once
// The binary record layout.
//
// An item is the concatenation of its published property values in layout
// order (see Props.h), without names, tags or padding, little-endian:
//   Int32/UInt32 4 bytes, Int16/UInt16 2, Int8/UInt8 1, Int64 8,
//   Enum (Boolean) 4 bytes: the ordinal in the first, three zero bytes; only
//     the first byte is read back,
//   Double/DateTime 8 (IEEE double), Single 4, Extended 10 (x87 80-bit),
//   Comp 8 (the value rounded to int64), Currency 8 (value x 10,000 rounded),
//   String: int32 length n, then n bytes, no terminator,
//   WideString: int32 length n in UTF-16 units, then 2n bytes,
//   Other: nothing.
// A run of items (a message payload, a record file) is the concatenation of
// items with no count or separator: a reader knows where an item ends only by
// reading it.
//
// Malformed input: every read is bounds-checked. Reading past the end, or a
// string length that is negative-or-larger than the data, raises EReadError;
// the Boolean-returning operations turn it into false. A string never
// allocates more than the input holds.

#include "Public/Props.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class TCollectionEx;

// The platform's stream read error ("Stream read error", or the invalid
// string length text).
class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A growable byte buffer with a position. Writes extend it; reads past the
// end raise EReadError.
class TMemoryStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const void* Data, std::size_t Size);

    void Clear();
    void Write(const void* Data, std::size_t Count);
    void Read(void* Data, std::size_t Count);
    // Gives the next Count bytes in place and advances; raises EReadError when short.
    const uint8_t* Take(std::size_t Count);
    std::size_t Size() const { return m_data.size(); }
    std::size_t Position() const { return m_pos; }
    void Seek(std::size_t Pos);
    std::size_t Remaining() const { return m_data.size() - m_pos; }
    const uint8_t* Data() const { return m_data.data(); }
    const std::vector<uint8_t>& Bytes() const { return m_data; }
    std::vector<uint8_t>& Bytes() { return m_data; }
    bool LoadFromFile(const std::string& FileName);
    bool SaveToFile(const std::string& FileName) const;

private:
    std::vector<uint8_t> m_data;
    std::size_t m_pos = 0;
};

class TSerializer {
public:
    TSerializer() = default;
    virtual ~TSerializer() = default;
    TSerializer(const TSerializer&) = delete;
    TSerializer& operator=(const TSerializer&) = delete;

    // The property name is passed for serializers that want it; the binary
    // layout ignores it.
    virtual void WriteOrdinal(std::string_view Name, TPropKind OrdType, int64_t Value);
    virtual void WriteInt64(std::string_view Name, int64_t Value);
    virtual void WriteEnum(std::string_view Name, uint8_t Value);
    virtual void WriteWideString(std::string_view Name, const std::u16string& Value);
    virtual void WriteString(std::string_view Name, const std::string& Value);
    virtual void WriteFloat(std::string_view Name, double Value);
    virtual void WriteFloatOfType(std::string_view Name, TPropKind FloatType, double Value);
    virtual void ReadOrdinal(std::string_view Name, TPropKind OrdType, int64_t& Value);
    virtual void ReadInt64(std::string_view Name, int64_t& Value);
    virtual void ReadEnum(std::string_view Name, uint8_t& Value);
    virtual void ReadWideString(std::string_view Name, std::u16string& Value, int MaxLen);
    virtual void ReadString(std::string_view Name, std::string& Value, int MaxLen);
    virtual void ReadFloat(std::string_view Name, double& Value);
    virtual void ReadFloatOfType(std::string_view Name, TPropKind FloatType, double& Value);

    void WriteObject(const TPersistentEx& Obj);
    void ReadObject(TPersistentEx& Obj);

    // Reads Obj from the first Len bytes of Buf; Consumed is the number of
    // bytes the item took. False on any error.
    bool ReadFromBuffer(TPersistentEx& Obj, const uint8_t* Buf, std::size_t& Consumed, std::size_t Len);
    // Writes Obj into Buf when it fits in MaxLen bytes; otherwise false and
    // Buf untouched.
    bool WriteToBuffer(const TPersistentEx& Obj, uint8_t* Buf, std::size_t& Len, std::size_t MaxLen);
    // Appends Obj's bytes to Stream at its position.
    bool WriteObjectToStream(const TPersistentEx& Obj, TMemoryStream& Stream);

    // False when the file does not exist or cannot be read.
    bool LoadCollectionFromFile(TCollectionEx& Collection, const std::string& FileName);
    // Appends items read from the whole stream; an item that fails to read is
    // deleted again and the result is false.
    bool LoadCollectionFromStream(TCollectionEx& Collection, const TMemoryStream& Stream);
    bool SaveCollectionToFile(TCollectionEx& Collection, const std::string& FileName);

    TMemoryStream& Stream() { return m_stream; }

private:
    TMemoryStream m_stream;
    // While reading from a caller's buffer the bytes are not copied: the
    // reader works on this view, bounded by the length the caller gave.
    const uint8_t* m_in = nullptr;
    std::size_t m_inLen = 0;
    std::size_t m_inPos = 0;

    const uint8_t* take(std::size_t Count);
};

class TSerializerObj : public TSerializer { };
class TSerializerCollection : public TSerializer { };

} // namespace zeb
