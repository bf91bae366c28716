#include "model/PriceMath.h"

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
    return RoundTo(X, -Decimals);
}

} // namespace zeb
