#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zeb {

// ASCII letters 'a'..'z' of a word of 8 bytes upper-cased, every other byte
// (bytes of 0x80 and above too) left as it is.
inline uint64_t UpperAsciiWord(uint64_t V)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    // Per byte, with the top bit cleared so that no addition carries into
    // the next byte: the top bit of the sum says "at least 'a'" and
    // "above 'z'".
    const uint64_t low7 = V & ~highs;
    const uint64_t atLeastA = low7 + ones * (0x80 - 'a');
    const uint64_t aboveZ = low7 + ones * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~aboveZ & ~V & highs;
    return V ^ (lower >> 2);
}

// The N bytes at P (N in 1..8), zero-padded into a little-endian word, read
// without touching a byte past P[N - 1].
inline uint64_t LoadShortKey(const char* P, std::size_t N)
{
    if (N >= 4) {
        uint32_t lo = 0;
        uint32_t hi = 0;
        std::memcpy(&lo, P, 4);
        std::memcpy(&hi, P + N - 4, 4);
        // The two halves overlap for N < 8, on the same bytes.
        return uint64_t(lo) | (uint64_t(hi) << (8 * (N - 4)));
    }
    const auto byte = [P](std::size_t I) { return uint64_t(static_cast<unsigned char>(P[I])) << (8 * I); };
    return byte(0) | byte(N / 2) | byte(N - 1);
}

// A == B byte for byte; keys of up to 8 bytes compare as one word.
inline bool SameBytes(std::string_view A, std::string_view B)
{
    const std::size_t n = A.size();
    if (n != B.size())
        return false;
    if (n == 0)
        return true;
    if (n <= 8)
        return LoadShortKey(A.data(), n) == LoadShortKey(B.data(), n);
    return std::memcmp(A.data(), B.data(), n) == 0;
}

// SameText (ASCII letters without regard to case, other bytes as they are)
// for the keys the quote path compares several times per record: symbols,
// bill numbers, account numbers. Keys of up to 8 bytes compare as one word.
inline bool SameKey(std::string_view A, std::string_view B)
{
    const std::size_t n = A.size();
    if (n != B.size())
        return false;
    if (n == 0)
        return true;
    if (n <= 8) {
        if constexpr (std::endian::native == std::endian::little) {
            const uint64_t a = LoadShortKey(A.data(), n);
            const uint64_t b = LoadShortKey(B.data(), n);
            return a == b || UpperAsciiWord(a) == UpperAsciiWord(b);
        }
    }
    if (n > 16 && std::memcmp(A.data(), B.data(), n) == 0)
        return true;
    for (std::size_t i = 0; i < n; ++i) {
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

} // namespace zeb
