#pragma once
// The rounding of prices, pips and account figures. Round (nearest, ties to
// even) and RoundTo(x, -n) = Round(x / 10^-n) x 10^-n come from Public/Utils.h;
// these complete them. Only these operations are used by the price, margin
// and profit rules, so every figure comes out the same wherever computed.

#include "Public/Utils.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zeb {

// Towards zero; NaN gives 0, values beyond the int64 range saturate.
int64_t Trunc(double X);

// Round() narrowed to 32 bits (pips), saturating; NaN gives 0.
inline int32_t RoundInt32(double X)
{
    if (std::isnan(X))
        return 0;
    const double r = std::nearbyint(X);
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// RoundTo(X, -Decimals) for a decimal count that comes from data (a product's
// Digit); counts beyond +-30 leave X as it is.
inline double RoundToDecimals(double X, int32_t Decimals)
{
    if (Decimals < -30 || Decimals > 30)
        return X;
    return RoundTo(X, -Decimals);
}

} // namespace zeb
