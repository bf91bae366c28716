#pragma once
// Tbian: one named series of the formula interpreter.

#include <cstdint>
#include <string>
#include <vector>

namespace zeb {

// Index 0 is the oldest bar. `count` is the number of valid values; slots at
// and beyond it keep whatever was stored there last (0 when never written),
// and a reader past the end of the storage sees 0. No series ever grows past
// TbianCapacity slots: input is refused beyond TbianMaxInput values and every
// write is below BarCount.
constexpr int TbianCapacity = 20000;
constexpr int TbianMaxInput = 19999;

class Tbian {
public:
    explicit Tbian(std::string Name)
        : name(std::move(Name))
    {
    }

    std::vector<double> values;
    std::string name;
    int32_t count = 0;

    double at(int64_t i) const
    {
        return i >= 0 && i < static_cast<int64_t>(values.size()) ? values[static_cast<size_t>(i)] : 0.0;
    }
    // Makes slots 0..n-1 addressable (new slots hold 0) and returns them.
    double* addressable(int n)
    {
        if (n > 0 && values.size() < static_cast<size_t>(n))
            values.resize(static_cast<size_t>(n), 0.0);
        return values.data();
    }
};

} // namespace zeb
