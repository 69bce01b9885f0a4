/*
 * Runs a Runable on an OS thread whose handle and stop event it owns, and frees both along with
 * the runable in stop.
 */
#include "utility/worker_thread.h"

#include <process.h>

namespace utility {

WorkerThread::~WorkerThread() {
    // stop(0) here only frees the runable and event of a thread that never started or has
    // finished.
    if (!isRunning()) stop(0);
}

bool WorkerThread::start(Runable* runable) {
    if (thread_) return false;
    stopRequested_ = false;
    // Auto-reset and unsignaled: each SetEvent in requestStop releases one wait.
    stopEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    runable_ = runable;
    thread_.reset(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &WorkerThread::threadProc, this, 0, nullptr)));
    // A failed creation goes unnoticed here; stop releases the runable.
    return true;
}

unsigned __stdcall WorkerThread::threadProc(void* self) {
    // Reads runable_ through the object, so the WorkerThread must outlive the thread.
    static_cast<WorkerThread*>(self)->runable_->run();
    return 0;
}

void WorkerThread::requestStop() {
    stopRequested_ = true;
    if (stopEvent_) SetEvent(stopEvent_.get());
}

bool WorkerThread::isRunning() const {
    return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
}

void WorkerThread::stop(DWORD timeoutMs) {
    if (thread_) {
        // stop(500) waits half a second, then terminates the thread and waits up to one more
        // second.
        if (WaitForSingleObject(thread_.get(), timeoutMs) == WAIT_TIMEOUT) {
            TerminateThread(thread_.get(), static_cast<DWORD>(-1));
            WaitForSingleObject(thread_.get(), 1000);
        }
        thread_.reset();
    }
    // Runs even when no thread handle is held.
    Runable::destroy(runable_);
    runable_ = nullptr;
    stopEvent_.reset();
}

}  // namespace utility
