/*
 * Truncates a double towards zero into int64, mapping NaN to 0 and saturating beyond the range.
 */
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

} // namespace zeb
