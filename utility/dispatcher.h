#pragma once
// Runs Runables on the main thread: one-shot posts from any thread (message
// 8888 to a message-only window) and periodic timers.
#include <windows.h>

#include <cstdint>
#include <map>

#include "utility/lock.h"
#include "utility/runable.h"

namespace utility {

constexpr UINT kDispatchMessage = 8888;

class MainThreadDispatcher {
public:
    // Made by utility::initialize on the main thread; never destroyed.
    static void create();
    static MainThreadDispatcher* instance();

    // Ownership of `runable` passes in every case.
    bool post(const void* owner, Runable* runable);
    void cancel(const void* owner);
    // Main thread only. Ownership passes in every case; 0 means failure.
    UINT_PTR setTimer(UINT intervalMs, Runable* runable);
    BOOL killTimer(UINT_PTR id);

    HWND window() const { return window_; }

private:
    MainThreadDispatcher();
    static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
    void onPosted(const void* owner, Runable* runable);
    void onTimer(UINT_PTR id);

    utility::Lock lock_;  // posts_: posted from any thread
    HWND window_ = nullptr;
    std::map<UINT_PTR, Runable*> timers_;
    UINT_PTR lastTimerId_ = 0;
    std::map<const void*, std::int32_t> posts_;
    Runable* running_ = nullptr;  // the timer runable inside its tick
    bool releaseRunning_ = false;
};

// Embedded by an owner. Its posts are keyed by a number of its own, never
// reused, rather than by its address: a poster made later at the address of
// one that is gone must not run what is still queued for the old one. What
// is still queued when it goes is dropped.
class TaskPoster {
public:
    TaskPoster();
    ~TaskPoster() { cancel(); }
    TaskPoster(const TaskPoster&) = delete;
    TaskPoster& operator=(const TaskPoster&) = delete;

    bool post(Runable* runable);
    void cancel();

private:
    const void* key_;
};

class TaskTimer {
public:
    // Takes `runable` in every case; a running timer is stopped first.
    bool start(UINT intervalMs, Runable* runable);
    void stop();
    UINT_PTR id() const { return id_; }

private:
    UINT_PTR id_ = 0;
};

}  // namespace utility
