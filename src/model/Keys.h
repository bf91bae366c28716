#pragma once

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

} // namespace zeb
