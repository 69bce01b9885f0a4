#pragma once
// One OS thread running one Runable, with a stop request and a bounded join
// that ends in TerminateThread. Embedded by value; the owner must call stop.
#include <windows.h>

#include <atomic>

#include "utility/runable.h"
#include "utility/unique_any.h"

namespace utility {

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Destruction does not stop a running thread (the owner does); it only
    // frees what an idle or finished thread left.
    ~WorkerThread();

    // False, without taking `runable`, while a thread handle is still held.
    bool start(Runable* runable);
    void requestStop();
    bool isStopRequested() const { return stopRequested_.load(); }
    // Waits up to timeoutMs, then terminates; releases the runable.
    void stop(DWORD timeoutMs);

    HANDLE stopEvent() const { return stopEvent_.get(); }
    bool isRunning() const;

private:
    static unsigned __stdcall threadProc(void* self);

    Runable* runable_ = nullptr;
    UniqueHandle thread_;
    UniqueHandle stopEvent_;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace utility
