#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zeb {

// SameText (ASCII letters without regard to case, other bytes as they are)
// for the keys the quote path compares hundreds of times per record: symbols,
// bill numbers, account numbers. Exactly-equal keys, the usual hit, take one
// memcmp; a miss usually ends at the first byte.
inline bool SameKey(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    // Short keys (symbols, account numbers) go straight to the byte loop: a
    // call to memcmp costs more than comparing them here.
    if (A.size() > 16 && std::memcmp(A.data(), B.data(), A.size()) == 0)
        return true;
    for (std::size_t i = 0; i < A.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(A[i]);
        unsigned char b = static_cast<unsigned char>(B[i]);
        if (a == b)
            continue;
        a = (a >= 'a' && a <= 'z') ? static_cast<unsigned char>(a - 32) : a;
        b = (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
        if (a != b)
            return false;
    }
    return true;
}

// A key of up to 8 bytes, ASCII letters upper-cased, packed into one word
// (zero-padded): two keys of the same length are SameKey exactly when their
// packed words are equal. False for a longer key.
inline bool PackKey(std::string_view K, uint64_t& Packed)
{
    if (K.size() > 8)
        return false;
    unsigned char b[8] = {};
    for (std::size_t i = 0; i < K.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(K[i]);
        b[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
    }
    std::memcpy(&Packed, b, 8);
    return true;
}

// PackKey of a quote record's symbol, straight from its 8 raw bytes: the
// bytes up to the first zero byte (all 8 without one), Len their count.
// Equal to PackKey(the record's SymbolView()) on any bytes, computed a word
// at a time.
inline uint64_t PackRecordKey(const char* Bytes, std::size_t& Len)
{
    if constexpr (std::endian::native != std::endian::little) {
        Len = 0;
        while (Len < 8 && Bytes[Len] != 0)
            ++Len;
        uint64_t packed = 0;
        PackKey(std::string_view(Bytes, Len), packed);
        return packed;
    }
    uint64_t v = 0;
    std::memcpy(&v, Bytes, 8);
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    // The lowest flagged byte is the first zero byte (higher flags can be
    // false, the lowest one never is).
    const uint64_t zeros = (v - ones) & ~v & highs;
    Len = zeros ? static_cast<std::size_t>(std::countr_zero(zeros)) / 8 : 8;
    if (Len < 8)
        v &= (uint64_t(1) << (8 * Len)) - 1;
    // 'a'..'z' (bytes below 0x80 only) lose their 0x20 bit.
    const uint64_t low7 = v & ~highs;
    const uint64_t atLeastA = low7 + ones * (0x80 - 'a');
    const uint64_t aboveZ = low7 + ones * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~aboveZ & ~v & highs;
    return v ^ (lower >> 2);
}

} // namespace zeb
