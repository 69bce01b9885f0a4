#pragma once
// The tree's one lock and its condition: a slim reader/writer lock taken
// exclusively. In place of std::mutex and std::condition_variable, which
// under the posix thread model bring libstdc++'s thread, clock and
// system_error pieces into the installer. Neither holds anything to close.
#include <windows.h>

namespace utility {

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    friend class LockGuard;
    friend class Condition;
    SRWLOCK lock_ = SRWLOCK_INIT;
};

// Holds a Lock for its scope.
class LockGuard {
public:
    explicit LockGuard(Lock& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_.lock_); }
    ~LockGuard() { ReleaseSRWLockExclusive(&lock_.lock_); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    friend class Condition;
    Lock& lock_;
};

class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void wakeOne() { WakeConditionVariable(&condition_); }
    void wakeAll() { WakeAllConditionVariable(&condition_); }

    // Waits with `hold`'s lock let go until `done()` holds or `timeoutMs`
    // have passed, and says whether it holds. A wake without `done()` (or a
    // spurious one) waits on for the time left.
    template <typename Done>
    bool waitFor(LockGuard& hold, DWORD timeoutMs, Done done) {
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        while (!done()) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            SleepConditionVariableSRW(&condition_, &hold.lock_.lock_, static_cast<DWORD>(deadline - now), 0);
        }
        return true;
    }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

}  // namespace utility
