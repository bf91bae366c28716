#pragma once

#include <cstddef>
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
    if (std::memcmp(A.data(), B.data(), A.size()) == 0)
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

} // namespace zeb
