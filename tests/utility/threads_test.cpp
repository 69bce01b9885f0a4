/*
 * Tests the threading utilities: WorkerThread start and stop, Lock with LockGuard and Condition,
 * TaskPoster posts and MainThreadDispatcher timers, TaskTimer, and Throttle. Runables are handed
 * over as raw pointers, and Probe counts its runs and destructions in atomics the test owns, so
 * each test can check when a runable is run, kept and released. Dispatcher tests pump messages on
 * the test thread with pumpUntil and pumpFor to let posts and timer ticks run there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "utility/dispatcher.h"
#include "utility/lock.h"
#include "utility/throttle.h"
#include "utility/worker_thread.h"

using namespace testing_support;
using utility::makeRunable;
using utility::Runable;

namespace {
// Counts runs and releases, so ownership rules are checked, not assumed.
struct Probe : Runable {
    // The counters are references to the test's atomics, so they still show the release after the
    // Probe is deleted.
    Probe(std::atomic<int>& runs, std::atomic<int>& released, DWORD sleepMs = 0)
        : runs_(runs), released_(released), sleepMs_(sleepMs) {}
    ~Probe() override { ++released_; }
    void run() override {
        ++runs_;
        if (sleepMs_) Sleep(sleepMs_);
    }
    std::atomic<int>& runs_;
    std::atomic<int>& released_;
    DWORD sleepMs_;
};
}  // namespace

TEST(WorkerThread, LifecycleStartStopAndRestart) {
    std::atomic<int> runs{0}, released{0};
    utility::WorkerThread worker;
    worker.stop(1000);  // idle: nothing happens
    ASSERT_TRUE(worker.start(new Probe(runs, released)));
    Sleep(100);  // finished, handle still held
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(released, 0);  // the runable outlives run until stop

    // A second start while the first body's handle is still held is refused without taking
    // ownership, so the test deletes this probe itself and resets the count.
    Probe* refused = new Probe(runs, released);
    EXPECT_FALSE(worker.start(refused));
    EXPECT_EQ(released, 0);  // not taken
    delete refused;
    released = 0;

    DWORD t0 = GetTickCount();
    worker.stop(5000);
    EXPECT_LT(GetTickCount() - t0, 1000u);  // already finished: no wait
    // stop releases the finished runable, so the count is 1 after the reset.
    EXPECT_EQ(released, 1);
    // After stop the worker can start again; this stop waits for the body and releases the second
    // probe.
    EXPECT_TRUE(worker.start(new Probe(runs, released)));
    worker.stop(5000);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(released, 2);
}

TEST(WorkerThread, StopRequestWakesABodyAndStopTerminatesOneThatIgnoresIt) {
    utility::WorkerThread polite;
    std::atomic<bool> sawRequest{false};
    polite.start(makeRunable([&] {
        // The body waits up to ten seconds on the stop event; requestStop signals it, so the body
        // ends early and sees isStopRequested true.
        WaitForSingleObject(polite.stopEvent(), 10000);
        sawRequest = polite.isStopRequested();
    }));
    polite.requestStop();
    polite.stop(5000);
    EXPECT_TRUE(sawRequest);

    std::atomic<int> runs{0}, released{0};
    utility::WorkerThread stubborn;
    // This probe sleeps 60 seconds and never looks at the stop event, so stop(300) waits out its
    // timeout of about 300 ms, ends the thread, and still releases the runable.
    stubborn.start(new Probe(runs, released, 60000));
    Sleep(50);
    stubborn.requestStop();
    DWORD t0 = GetTickCount();
    stubborn.stop(300);
    DWORD waited = GetTickCount() - t0;
    // The lower bound sits below 300 to allow for the coarse resolution of GetTickCount.
    EXPECT_GE(waited, 250u);
    EXPECT_LT(waited, 2000u);
    EXPECT_EQ(released, 1);
}

TEST(Lock, GuardsExcludeEachOtherAndAConditionWakesOrTimesOut) {
    utility::Lock lock;
    long counted = 0;  // plain: only the lock keeps the increments whole
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                utility::LockGuard hold(lock);
                ++counted;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // 4 threads times 20000 increments give 80000; any lost increment means the guard did not
    // exclude.
    EXPECT_EQ(counted, 80000);

    utility::Condition changed;
    bool ready = false;
    std::thread waker([&] {
        Sleep(50);
        utility::LockGuard hold(lock);
        ready = true;
        changed.wakeOne();
    });
    {
        utility::LockGuard hold(lock);
        const ULONGLONG t0 = GetTickCount64();
        // waitFor checks the predicate under the held lock and returns true once it holds; the
        // waker sets ready under the same lock before waking, so the change cannot slip between
        // check and wait.
        EXPECT_TRUE(changed.waitFor(hold, 10000, [&] { return ready; }));
        EXPECT_LT(GetTickCount64() - t0, 5000u);  // woken, not timed out
    }
    waker.join();

    // A wake with the condition still false waits on for the time left.
    std::thread early([&] {
        Sleep(50);
        utility::LockGuard hold(lock);
        changed.wakeAll();
    });
    {
        utility::LockGuard hold(lock);
        const ULONGLONG t0 = GetTickCount64();
        // The wakeAll at about 50 ms does not end the wait because the predicate stays false, so
        // waitFor returns false only after about the whole 300 ms.
        EXPECT_FALSE(changed.waitFor(hold, 300, [] { return false; }));
        const ULONGLONG waited = GetTickCount64() - t0;
        EXPECT_GE(waited, 280u);
        EXPECT_LT(waited, 3000u);
    }
    early.join();
}

TEST(Dispatcher, PostsRunOnTheMainThreadInOrder) {
    utility::TaskPoster poster;
    std::vector<int> order;
    std::atomic<DWORD> ranOn{0};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            // Each post is made from another thread; the queue keeps posting order and runs them
            // on the pumping thread, here the test thread.
            poster.post(makeRunable([&order, &ranOn, i] {
                order.push_back(i);
                ranOn = GetCurrentThreadId();
            }));
        }
    });
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 5; }, 5000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST(Dispatcher, CancelDropsQueuedPostsAndReleasesThem) {
    std::atomic<int> runs{0}, released{0};
    utility::TaskPoster poster;
    for (int i = 0; i < 3; ++i) poster.post(new Probe(runs, released));
    // cancel drops the three queued posts without running them, yet each runable is still deleted,
    // which pumpUntil waits to see.
    poster.cancel();
    pumpUntil([&] { return released == 3; }, 5000);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(released, 3);

    // A post after cancel runs (and the owner is cancelled again after it).
    poster.post(new Probe(runs, released));
    pumpUntil([&] { return released == 4; }, 5000);
    EXPECT_EQ(runs, 1);
    poster.post(new Probe(runs, released));
    pumpUntil([&] { return released == 5; }, 5000);
    EXPECT_EQ(runs, 2);
}

TEST(Dispatcher, APosterThatGoesDropsItsQueuedPostsAndNoSuccessorRunsThem) {
    std::atomic<int> runs{0}, released{0};
    // Made in the same storage one after the other: the second has the
    // first one's address, and the first one's post is still queued.
    alignas(utility::TaskPoster) unsigned char storage[sizeof(utility::TaskPoster)];
    auto* first = new (storage) utility::TaskPoster;
    first->post(new Probe(runs, released));
    // Destroying the first poster drops its queued post; the second poster at the same address
    // must not inherit it, so both probes are released but only one runs.
    first->~TaskPoster();
    auto* second = new (storage) utility::TaskPoster;
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    second->post(new Probe(runs, released));
    ASSERT_TRUE(pumpUntil([&] { return released == 2; }, 5000));
    EXPECT_EQ(runs, 1);
    second->~TaskPoster();
}

TEST(Dispatcher, CancelBeforeAnyPostCreatesNoEntry) {
    std::atomic<int> runs{0}, released{0};
    utility::TaskPoster poster;
    // cancel with nothing posted leaves no state behind, so a later post still runs.
    poster.cancel();
    poster.post(new Probe(runs, released));
    pumpUntil([&] { return released == 1; }, 5000);
    EXPECT_EQ(runs, 1);
}

TEST(Dispatcher, TimersTickUntilKilledWithFreshIds) {
    auto* d = utility::MainThreadDispatcher::instance();
    std::atomic<int> runs{0}, released{0};
    // setTimer takes an interval in milliseconds and keeps the runable until killTimer, which
    // releases it at once; a nonzero id marks success.
    UINT_PTR first = d->setTimer(20, new Probe(runs, released));
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(pumpUntil([&] { return runs >= 3; }, 5000));
    EXPECT_TRUE(d->killTimer(first));
    EXPECT_EQ(released, 1);
    int after = runs;
    pumpFor(100);
    EXPECT_EQ(runs, after);
    EXPECT_FALSE(d->killTimer(first));  // no longer known
    EXPECT_FALSE(d->killTimer(987654));

    UINT_PTR second = d->setTimer(1000, new Probe(runs, released));
    // Ids are not reused: with no other timer set in between, the next one gets the previous id
    // plus one.
    EXPECT_EQ(second, first + 1);
    d->killTimer(second);
}

TEST(Dispatcher, TaskTimerRulesAndATickThatStopsItsOwnTimer) {
    std::atomic<int> runs{0}, released{0};
    utility::TaskTimer timer;
    // An interval of 0 or a null runable is refused; a refused runable is still deleted, and the
    // timer's id stays 0.
    EXPECT_FALSE(timer.start(0, new Probe(runs, released)));
    EXPECT_EQ(released, 1);  // refused runables are not leaked
    EXPECT_FALSE(timer.start(10, nullptr));
    EXPECT_EQ(timer.id(), 0u);

    int ticks = 0;
    // The tick stops its own timer from inside its run; no tick follows, so 300 ms of pumping
    // still shows four and the id is back to 0.
    ASSERT_TRUE(timer.start(10, makeRunable([&] {
        if (++ticks == 4) timer.stop();  // as the installer URL wait does
    })));
    pumpFor(300);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(timer.id(), 0u);
    timer.stop();  // idle: nothing
}

TEST(Throttle, LetsOneThroughPerIntervalAcrossTheTickCountsWrap) {
    struct Step {
        std::uint32_t now;
        bool due;
    };
    // Interval 100 ms, starting 50 ms before GetTickCount wraps to zero.
    const Step steps[] = {{0xFFFFFFCEu, true},  // the first call always passes
                          {0xFFFFFFFFu, false},
                          {20u, false},  // 70 ms after, across the wrap
                          {50u, true},   // 100 ms after
                          {149u, false},
                          {150u, true}};
    // The expected answers follow elapsed time taken modulo 2^32: 20 minus 0xFFFFFFCE is 70, too
    // soon, while 50 is 100 after, so it passes; each passing call restarts the interval from its
    // own tick, so 149 fails and 150 passes.
    utility::Throttle throttle(100);
    for (const Step& step : steps) EXPECT_EQ(throttle.due(step.now), step.due) << step.now;
}
