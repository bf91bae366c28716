#include "Public/ReentrantLock.h"

namespace zeb {

uint32_t TReentrantLock::nextToken()
{
    static std::atomic<uint32_t> counter { 0 };
    uint32_t token = 0;
    while (token == 0)
        token = (counter.fetch_add(1, std::memory_order_relaxed) + 1) << 1;
    return token;
}

void TReentrantLock::lockContended(uint32_t Me)
{
    // A short spin first: the quote path holds its locks for well under a
    // microsecond.
    for (int spin = 0; spin < 64; ++spin) {
        uint32_t cur = 0;
        if (m_state.compare_exchange_weak(cur, Me, std::memory_order_acquire, std::memory_order_relaxed)) {
            m_depth = 1;
            return;
        }
    }
    for (;;) {
        uint32_t cur = m_state.load(std::memory_order_relaxed);
        if (cur == 0) {
            // Taken with the waiter bit set: others may still be asleep, and
            // our unlock must wake them.
            if (m_state.compare_exchange_weak(
                    cur, Me | kWaiters, std::memory_order_acquire, std::memory_order_relaxed)) {
                m_depth = 1;
                return;
            }
            continue;
        }
        if (!(cur & kWaiters)
            && !m_state.compare_exchange_weak(
                cur, cur | kWaiters, std::memory_order_relaxed, std::memory_order_relaxed))
            continue;
        m_state.wait(cur | kWaiters, std::memory_order_relaxed);
    }
}

} // namespace zeb
