// The collections' lock: re-entrant on one thread, exclusive between threads,
// taken through the standard guards.
#include "Public/Collection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace zeb;

namespace {

struct TList : TCollectionOf<TCollectionItemEx> { };

TEST(CollectionLock, NestsOnOneThread)
{
    TList list;
    std::lock_guard outer(list.Mutex());
    {
        std::unique_lock inner(list.Mutex());
        EXPECT_TRUE(inner.owns_lock());
        EXPECT_TRUE(list.Mutex().try_lock());
        list.Mutex().unlock();
    }
    // Still held after the inner levels are released: another thread is kept out.
    bool other = true;
    std::thread([&] { other = list.Mutex().try_lock(); }).join();
    EXPECT_FALSE(other);
}

TEST(CollectionLock, ReleasedByTheLastUnlock)
{
    TList list;
    list.Lock();
    list.Lock();
    list.Unlock();
    list.Unlock();
    bool other = false;
    std::thread([&] {
        other = list.Mutex().try_lock();
        if (other)
            list.Mutex().unlock();
    }).join();
    EXPECT_TRUE(other);
}

// Several threads, nesting at varying depths, increment an unguarded counter
// under the lock; any overlap would lose increments (and show under a race
// detector).
TEST(CollectionLock, ExcludesOtherThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    TList list;
    std::recursive_mutex& lock = list.Mutex();
    long counter = 0;
    int inside = 0;
    std::atomic<bool> overlap { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const int depth = 1 + (i + t) % 3;
                if (i % 7 == 0) {
                    while (!lock.try_lock())
                        std::this_thread::yield();
                    for (int d = 1; d < depth; ++d)
                        lock.lock();
                } else {
                    for (int d = 0; d < depth; ++d)
                        lock.lock();
                }
                if (++inside != 1)
                    overlap = true;
                ++counter;
                --inside;
                for (int d = 0; d < depth; ++d)
                    lock.unlock();
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, long(kThreads) * kRounds);
}

// The lock keeps the interface its users take it through.
TEST(CollectionLock, WorksWithStandardGuards)
{
    TList list;
    std::unique_lock<std::recursive_mutex> held;
    held = std::unique_lock(list.Mutex());
    std::lock_guard again(list.Mutex());
    list.Lock();
    list.Add();
    list.Unlock();
    EXPECT_EQ(list.Count(), 1);
}

} // namespace
