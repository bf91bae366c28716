#pragma once
// The rounding of prices, pips and account figures. Round (nearest, ties to
// even) and RoundTo(x, -n) = Round(x / 10^-n) x 10^-n come from Public/Utils.h;
// these complete them. Only these operations are used by the price, margin
// and profit rules, so every figure comes out the same wherever computed.

#include "Public/Utils.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeb {

// std::nearbyint in the default rounding mode (nearest, ties to even),
// without the library call that the quote path would make a dozen times per
// record: adding 2^52 to a magnitude below 2^52 leaves no fraction bits, so
// the addition itself rounds, and taking 2^52 off again is exact. The sign
// is put back afterwards, so -0.3 gives -0 as nearbyint does. Larger
// magnitudes, infinities and NaN are returned as they are.
inline double NearestEven(double X)
{
    constexpr double kTwo52 = 4503599627370496.0;
    const double a = std::fabs(X);
    if (!(a < kTwo52))
        return X;
    return std::copysign((a + kTwo52) - kTwo52, X);
}

// Towards zero; NaN gives 0, values beyond the int64 range saturate.
int64_t Trunc(double X);

// The processor's own conversion, which rounds in the current mode (nearest
// with ties to even, as NearestEven does): Round(X) when X is in the int32
// range, and INT32_MIN for NaN and out of range, where RoundInt32 below
// decides. INT32_MIN always without SSE2.
inline int32_t ConvertInt32(double X)
{
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(X));
#else
    (void)X;
    return std::numeric_limits<int32_t>::min();
#endif
}

// Round() narrowed to 32 bits (pips), saturating; NaN gives 0.
inline int32_t RoundInt32(double X)
{
    const int32_t fast = ConvertInt32(X);
    if (fast != std::numeric_limits<int32_t>::min())
        return fast;
    if (std::isnan(X))
        return 0;
    const double r = NearestEven(X);
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// 10^(i - 30) for i = 0..60, as pow() gives them (RoundTo's own powers, so
// both roundings agree to the last bit; pow(10, 23) is not the literal 1e23).
std::array<double, 61> PowersOfTenTable();
inline const std::array<double, 61> kPowersOfTen = PowersOfTenTable();

// RoundTo(X, -Decimals) for a decimal count that comes from data (a product's
// Digit); counts beyond +-30 leave X as it is. RoundTo's own arithmetic with
// its power of ten looked up: the quote path rounds several prices per
// record, and pow() was a visible share of it.
inline double RoundToDecimals(double X, int32_t Decimals)
{
    if (Decimals < -30 || Decimals > 30)
        return X;
    const double f = kPowersOfTen[static_cast<std::size_t>(30 - Decimals)];
    return NearestEven(X / f) * f;
}

} // namespace zeb
