#pragma once
// A re-entrant mutual-exclusion lock that costs one atomic compare-exchange
// to take and a plain store to release when no other thread holds it, and a
// plain load to take again by the thread that holds it.
//
// The state word holds the owner's thread token (even, never 0) and, in its
// low bit, whether another thread may be asleep on it. The depth is touched
// by the owner only, under the lock's own acquire/release ordering.
//
// Release reads the bit and then stores 0 without a read-modify-write, so a
// waiter that sets the bit in between is not woken: a sleeper therefore
// sleeps for a bounded time and looks again. A waiter that finds the lock
// free takes it with the bit set, so that its own release wakes the others.

#include <atomic>
#include <cstdint>

namespace zeb {

class TReentrantLock {
public:
    TReentrantLock() = default;
    TReentrantLock(const TReentrantLock&) = delete;
    TReentrantLock& operator=(const TReentrantLock&) = delete;

    void lock()
    {
        const uint32_t me = threadToken();
        if (heldBy(me)) {
            ++m_depth;
            return;
        }
        uint32_t cur = 0;
        if (m_state.compare_exchange_strong(cur, me, std::memory_order_acquire, std::memory_order_relaxed)) {
            m_depth = 1;
            return;
        }
        lockContended(me);
    }

    bool try_lock()
    {
        const uint32_t me = threadToken();
        if (heldBy(me)) {
            ++m_depth;
            return true;
        }
        uint32_t cur = 0;
        if (m_state.compare_exchange_strong(cur, me, std::memory_order_acquire, std::memory_order_relaxed)) {
            m_depth = 1;
            return true;
        }
        return false;
    }

    // Only by the owning thread, once per lock() or successful try_lock().
    void unlock()
    {
        if (--m_depth != 0)
            return;
        const bool waiters = m_state.load(std::memory_order_relaxed) & kWaiters;
        m_state.store(0, std::memory_order_release);
        if (waiters)
            wake();
    }

private:
    static constexpr uint32_t kWaiters = 1;

    // A re-entry is seen by a plain load, without the locked instruction
    // (which costs as much when it fails as when it succeeds): only this
    // thread writes its own token, and it reads back its own last store, so
    // seeing it means this thread holds the lock (another thread may have
    // set the waiter bit since).
    bool heldBy(uint32_t Me) const { return (m_state.load(std::memory_order_relaxed) & ~kWaiters) == Me; }

    // Even and unique per live thread: tokens are handed out from a process
    // counter the first time a thread takes any lock (2^31 threads before a
    // token comes round again). The token lives in a constant-initialised
    // thread-local, so a lock costs one load of it and no initialisation
    // guard.
    static uint32_t threadToken()
    {
        const uint32_t token = t_token;
        return token != 0 ? token : assignToken();
    }
    static uint32_t assignToken();
    static uint32_t nextToken();
    static inline thread_local uint32_t t_token = 0;
    void lockContended(uint32_t Me);
    void wake();

    std::atomic<uint32_t> m_state { 0 };
    uint32_t m_depth = 0;
};

} // namespace zeb
