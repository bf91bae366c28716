#include "model/PriceMath.h"

#include <array>
#include <cmath>
#include <limits>

namespace zeb {

int64_t Trunc(double X)
{
    if (std::isnan(X))
        return 0;
    if (X >= 9223372036854775808.0) // 2^63
        return std::numeric_limits<int64_t>::max();
    if (X < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(X);
}

int32_t RoundInt32(double X)
{
    if (std::isnan(X))
        return 0;
    const double r = std::nearbyint(X);
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Round(r));
}

double RoundToDecimals(double X, int32_t Decimals)
{
    if (Decimals < -30 || Decimals > 30)
        return X;
    // RoundTo's own arithmetic with its power of ten looked up rather than
    // computed: the quote path rounds several prices per record, and pow()
    // was a visible share of it. The table holds pow()'s own results, so the
    // figures are the same to the last bit.
    static const std::array<double, 61> powers = [] {
        std::array<double, 61> t {};
        for (int i = 0; i < 61; ++i)
            t[static_cast<std::size_t>(i)] = std::pow(10.0, i - 30);
        return t;
    }();
    const double f = powers[static_cast<std::size_t>(30 - Decimals)];
    return std::nearbyint(X / f) * f;
}

} // namespace zeb
