/*
 * Carries Runables to the thread that made the dispatcher, through a message-only window. post may
 * be called from any thread and queues kDispatchMessage with an owner key and the Runable.
 * setTimer arms a window timer whose WM_TIMER ticks run the same Runable again and again.
 * windowProc routes both messages to the single instance in g_dispatcher. posts_ counts queued
 * posts per owner under lock_, and a count of -1 makes onPosted free a Runable without running it.
 */
#include "utility/dispatcher.h"

#include "utility/log.h"
#include "utility/unique_any.h"

namespace utility {

namespace {
MainThreadDispatcher* g_dispatcher = nullptr;

}  // namespace

void MainThreadDispatcher::create() {
    // Calling it again keeps the first instance.
    if (!g_dispatcher) g_dispatcher = new MainThreadDispatcher();
}

MainThreadDispatcher* MainThreadDispatcher::instance() { return g_dispatcher; }

MainThreadDispatcher::MainThreadDispatcher() {
    // HWND_MESSAGE makes a message-only window of the stock STATIC class; its procedure is then
    // replaced, and its messages are handled on the thread that made it.
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
    } else {
        writeLog("utility::MainThreadDispatcher", __LINE__, L"create window failed, error = %d",
                 static_cast<int>(GetLastError()));
    }
}

LRESULT CALLBACK MainThreadDispatcher::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages for another window, or any that arrive before g_dispatcher is set, go to the
    // default procedure.
    if (g_dispatcher && hwnd == g_dispatcher->window_) {
        if (msg == kDispatchMessage) {
            g_dispatcher->onPosted(reinterpret_cast<const void*>(wp), reinterpret_cast<Runable*>(lp));
            return 0;
        }
        if (msg == WM_TIMER) {
            g_dispatcher->onTimer(wp);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool MainThreadDispatcher::post(const void* owner, Runable* runable) {
    {
        utility::LockGuard hold(lock_);
        auto it = posts_.find(owner);
        // The post is counted before it is sent, so the count already exists when the main thread
        // handles the message.
        if (it == posts_.end()) posts_[owner] = 1;
        else ++it->second;
    }
    if (window_ && PostMessageW(window_, kDispatchMessage, reinterpret_cast<WPARAM>(owner),
                                reinterpret_cast<LPARAM>(runable))) {
        return true;
    }
    // The message never arrives: undo the count and free what it carried.
    writeLog("utility::MainThreadDispatcher::post", __LINE__, L"PostMessage failed, error = %d",
             static_cast<int>(GetLastError()));
    {
        utility::LockGuard hold(lock_);
        auto it = posts_.find(owner);
        // The > 0 test keeps a cancelled owner at -1.
        if (it != posts_.end() && it->second > 0) --it->second;
    }
    Runable::destroy(runable);
    return false;
}

void MainThreadDispatcher::cancel(const void* owner) {
    utility::LockGuard hold(lock_);
    auto it = posts_.find(owner);
    // An owner with no entry is left as is; one with an entry drops to -1 whatever its count.
    if (it != posts_.end()) it->second = -1;
}

void MainThreadDispatcher::onPosted(const void* owner, Runable* runable) {
    bool live = false;
    {
        utility::LockGuard hold(lock_);
        auto it = posts_.find(owner);
        // Only a non-negative count runs the Runable, which is destroyed either way.
        if (it != posts_.end() && it->second >= 0) {
            --it->second;
            live = true;
        }
    }
    if (live && runable) runable->run();
    Runable::destroy(runable);
}

UINT_PTR MainThreadDispatcher::setTimer(UINT intervalMs, Runable* runable) {
    UINT_PTR id = ++lastTimerId_;
    UINT_PTR got = window_ ? SetTimer(window_, id, intervalMs, nullptr) : 0;
    // SetTimer with a window returns the id passed in, so timers_ is keyed by the id that WM_TIMER
    // carries.
    if (got) timers_[got] = runable;
    else Runable::destroy(runable);
    return got;
}

BOOL MainThreadDispatcher::killTimer(UINT_PTR id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return FALSE;
    Runable* runable = it->second;
    timers_.erase(it);
    BOOL result = KillTimer(window_, id);
    // A tick that stops its own timer must not free itself mid-run.
    if (runable == running_) releaseRunning_ = true;
    else Runable::destroy(runable);
    return result;
}

void MainThreadDispatcher::onTimer(UINT_PTR id) {
    auto it = timers_.find(id);
    // A tick already queued when its timer was killed finds no entry and is ignored.
    if (it == timers_.end() || !it->second) return;
    running_ = it->second;
    running_->run();
    // releaseRunning_ is set by killTimer during run, so the Runable is freed only after run
    // returns.
    if (releaseRunning_) Runable::destroy(running_);
    running_ = nullptr;
    releaseRunning_ = false;
}

TaskPoster::TaskPoster() {
    static volatile LONG lastKey = 0;
    // Keys start at 1 and come from an interlocked counter, so posters made on different threads
    // still get distinct keys. The number serves only as a map key.
    key_ = reinterpret_cast<const void*>(static_cast<UINT_PTR>(static_cast<ULONG>(InterlockedIncrement(&lastKey))));
}

bool TaskPoster::post(Runable* runable) {
    if (MainThreadDispatcher* d = MainThreadDispatcher::instance()) return d->post(key_, runable);
    Runable::destroy(runable);
    return false;
}

void TaskPoster::cancel() {
    if (MainThreadDispatcher* d = MainThreadDispatcher::instance()) d->cancel(key_);
}

bool TaskTimer::start(UINT intervalMs, Runable* runable) {
    MainThreadDispatcher* d = MainThreadDispatcher::instance();
    if (intervalMs == 0 || !runable || !d) {
        Runable::destroy(runable);
        return false;
    }
    // Stopping first frees the previous timer's Runable before the new timer is armed.
    stop();
    id_ = d->setTimer(intervalMs, runable);
    return id_ != 0;
}

void TaskTimer::stop() {
    if (id_ == 0) return;
    if (MainThreadDispatcher* d = MainThreadDispatcher::instance()) d->killTimer(id_);
    id_ = 0;
}

}  // namespace utility
