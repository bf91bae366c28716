#pragma once
// Tbian: one named series of the formula interpreter.

#include <algorithm>
#include <cstdint>
#include <memory>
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

// Storage whose new slots are left as they are: a series' slots read as 0
// until written all the same (see Tbian), without clearing what a function
// is about to write anyway.
template <typename T> struct TUninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = TUninitializedAllocator<U>;
    };
    TUninitializedAllocator() = default;
    template <typename U> TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept { }
    template <typename U> void construct(U* P) noexcept { ::new (static_cast<void*>(P)) U; }
    template <typename U, typename... A> void construct(U* P, A&&... Args)
    {
        ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
    }
};

using TSeriesStorage = std::vector<double, TUninitializedAllocator<double>>;

class Tbian {
public:
    explicit Tbian(std::string Name)
        : name(std::move(Name))
    {
    }

    std::string name;
    int32_t count = 0;

    double at(int64_t i) const { return i >= 0 && i < m_known ? m_values[static_cast<size_t>(i)] : 0.0; }
    // Makes slots 0..n-1 addressable (slots never written hold 0) and returns them.
    double* addressable(int n)
    {
        reserveSlots(n);
        if (m_known < n) {
            std::fill(m_values.begin() + m_known, m_values.begin() + n, 0.0);
            m_known = n;
        }
        return m_values.data();
    }
    // Slots 0..n-1 for a writer that writes every one of them in order. Until
    // settle() the slots it has not reached may hold anything; read its inputs
    // before taking them.
    double* writable(int n)
    {
        reserveSlots(n);
        if (m_known < n) {
            m_pendingFrom = m_known;
            m_pendingTo = n;
            m_known = n;
        }
        return m_values.data();
    }
    // After a writer: Reached is the first slot it did not write (beyond the
    // last when it wrote all); the slots it left read as 0 again.
    void settle(int Reached)
    {
        const int from = std::max(m_pendingFrom, Reached);
        if (from < m_pendingTo)
            std::fill(m_values.begin() + from, m_values.begin() + m_pendingTo, 0.0);
        m_pendingFrom = m_pendingTo = 0;
    }
    // Storage for slots 0..n-1 without touching their values.
    void reserveSlots(int n)
    {
        if (n > 0 && m_values.size() < static_cast<size_t>(n))
            m_values.resize(static_cast<size_t>(n));
    }
    const double* data() const { return m_values.data(); }
    int storedSlots() const { return static_cast<int>(m_values.size()); }

    // The values of another series, every stored slot.
    void copyFrom(const Tbian& Other)
    {
        if (&Other == this)
            return;
        m_values.assign(Other.m_values.begin(), Other.m_values.begin() + Other.m_known);
        m_known = Other.m_known;
    }
    void assign(const double* Values, int n)
    {
        m_values.assign(Values, Values + n);
        m_known = n;
    }
    void dropFront(int n)
    {
        const int k = std::min(n, storedSlots());
        m_values.erase(m_values.begin(), m_values.begin() + k);
        m_known = std::max(0, m_known - k);
    }
    // Storage handed between series so that a new series need not allocate.
    TSeriesStorage takeStorage()
    {
        m_known = 0;
        return std::move(m_values);
    }
    void adoptStorage(TSeriesStorage Storage)
    {
        m_values = std::move(Storage);
        m_known = 0;
    }

private:
    TSeriesStorage m_values;
    int32_t m_known = 0; // slots below hold written values or 0
    int32_t m_pendingFrom = 0, m_pendingTo = 0; // not yet written since writable()
};

} // namespace zeb
