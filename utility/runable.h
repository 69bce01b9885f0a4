#pragma once
// Units of work handed between threads. A Runable is always created with new
// by the code that hands it over; the receiver calls release exactly once.
#include <utility>

namespace utility {

class Runable {
public:
    virtual void release() { delete this; }
    virtual ~Runable() = default;
    virtual void run() = 0;

    // release that tolerates null.
    static void destroy(Runable* runable) {
        if (runable) runable->release();
    }
};

template <typename F>
class FunctionRunable : public Runable {
public:
    explicit FunctionRunable(F f) : f_(std::move(f)) {}
    void run() override { f_(); }

private:
    F f_;
};

template <typename T>
class MemberFuncRunable : public Runable {
public:
    using Method = void (T::*)();
    MemberFuncRunable(T* object, Method method) : object_(object), method_(method) {}
    void run() override { (object_->*method_)(); }

private:
    T* object_;
    Method method_;
};

// new FunctionRunable for a lambda; the caller hands the result on.
template <typename F>
Runable* makeRunable(F f) {
    return new FunctionRunable<F>(std::move(f));
}

template <typename T>
Runable* makeRunable(T* object, void (T::*method)()) {
    return new MemberFuncRunable<T>(object, method);
}

}  // namespace utility
