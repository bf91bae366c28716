/*
 * Holds the slow paths behind the inline lock in the header: handing each thread its token, taking
 * a lock that another thread holds, and waking sleepers when a lock with the waiter bit is
 * released. The contended path spins briefly, then marks the state word as having waiters and
 * sleeps on it for bounded periods. On Linux sleeping and waking go through a private futex on the
 * state word; elsewhere a sleeper simply naps and polls, and wake does nothing.
 */
#include "Public/ReentrantLock.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zeb {

namespace {

// Sleeps while Word still holds Expected, at most about a millisecond (a
// wake-up can be missed, see the header).
void sleepOn(std::atomic<uint32_t>& Word, uint32_t Expected)
{
#ifdef __linux__
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    // One millisecond bounds a sleep that a racing release failed to wake.
    timespec timeout { 0, 1000000 };
    // FUTEX_WAIT returns at once if Word no longer equals Expected, so a state change before the
    // call is never slept through.
    syscall(
        SYS_futex, reinterpret_cast<uint32_t*>(&Word), FUTEX_WAIT_PRIVATE, Expected, &timeout, nullptr, 0);
#else
    (void)Word;
    (void)Expected;
    // Without a futex there is no wake-up, so the loop polls after a fixed 50 microsecond nap.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
#endif
}

} // namespace

uint32_t TReentrantLock::assignToken()
{
    t_token = nextToken();
    return t_token;
}

uint32_t TReentrantLock::nextToken()
{
    // Counter value c gives token (c + 1) << 1, so the first thread gets 2, the next 4; the shift
    // keeps the low waiter bit clear.
    static std::atomic<uint32_t> counter { 0 };
    uint32_t token = 0;
    // The shift yields 0 when c + 1 is 0 or 2^31 after wrapping; those values are skipped so 0
    // keeps meaning unlocked.
    while (token == 0)
        token = (counter.fetch_add(1, std::memory_order_relaxed) + 1) << 1;
    return token;
}

void TReentrantLock::wake()
{
#ifdef __linux__
    // Wakes every sleeper; they all race again and the losers re-set the waiter bit.
    syscall(
        SYS_futex, reinterpret_cast<uint32_t*>(&m_state), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#endif
}

void TReentrantLock::lockContended(uint32_t Me)
{
    // A short spin first: the quote path holds its locks for well under a
    // microsecond.
    for (int spin = 0; spin < 100; ++spin) {
        uint32_t cur = m_state.load(std::memory_order_relaxed);
        // A spinning taker claims the lock without the waiter bit, as the fast path does.
        if (cur == 0
            && m_state.compare_exchange_weak(cur, Me, std::memory_order_acquire, std::memory_order_relaxed)) {
            m_depth = 1;
            return;
        }
        std::this_thread::yield();
    }
    for (;;) {
        uint32_t cur = m_state.load(std::memory_order_relaxed);
        if (cur == 0) {
            // Taken with the waiter bit set, because other sleepers may still exist and this
            // thread's release must wake them.
            if (m_state.compare_exchange_weak(
                    cur, Me | kWaiters, std::memory_order_acquire, std::memory_order_relaxed)) {
                m_depth = 1;
                return;
            }
            continue;
        }
        // If setting the bit fails the state changed, so it is re-read instead of sleeping on a
        // stale value.
        if (!(cur & kWaiters)
            && !m_state.compare_exchange_weak(
                cur, cur | kWaiters, std::memory_order_relaxed, std::memory_order_relaxed))
            continue;
        sleepOn(m_state, cur | kWaiters);
    }
}

} // namespace zeb
