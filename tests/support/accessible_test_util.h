#pragma once
// An assistive tool's view of a window, for tests: the IAccessible tree read
// through oleacc as a table, and the WinEvents a hook receives.
#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

namespace a11y_test {

// Owns one COM interface pointer.
template <typename T>
class Com {
public:
    Com() = default;
    explicit Com(T* p) : p_(p) {}
    ~Com() { reset(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Com(Com&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    Com& operator=(Com&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** put() {
        reset();
        return &p_;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// One object of the tree as a reader announces it.
struct Row {
    int depth = 0;
    std::wstring name;
    LONG role = 0;
    LONG state = 0;
    std::wstring value;
    RECT screen{};
};

// A child id as a VARIANT (CHILDID_SELF for the object itself).
VARIANT childId(LONG id);
// The client object of `hwnd`, as a reader gets it.
Com<IAccessible> clientOf(HWND hwnd);
// Self properties of one object.
Row rowOf(IAccessible* object, int depth = 0);
// Every object below `object` depth first, each child through get_accChild.
std::vector<Row> readTree(IAccessible* object);
// The first object below `object` with that name and role (0 = any role).
Com<IAccessible> findObject(IAccessible* object, const std::wstring& name, LONG role = 0);
// A lookup in the window of another process. Such a call crosses into that
// process and waits for its answer; under Wine one now and then never comes
// back, so the lookup runs on a thread of its own (its own apartment and
// connection), bounded. One that does not answer is left behind and made
// once more on a fresh thread; `answered` is false when neither answered.
struct Lookup {
    bool answered = false;
    bool found = false;
    Row row;  // of the object found
};
// The first object below the client area of `window` with that name and
// role (0 = any role).
Lookup lookUp(HWND window, const std::wstring& name, LONG role = 0, DWORD boundMs = 10000);

// "push button", "check box", ...: the system's words for a role.
std::wstring roleText(LONG role);

// Records WinEvents from the window `hwnd` (of any process) while alive.
// Delivered out of context: the thread must pump messages.
class EventRecorder {
public:
    struct Event {
        DWORD event;
        LONG object;
        LONG child;
    };
    explicit EventRecorder(HWND hwnd);
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;
    bool ok() const { return hook_ != nullptr; }
    std::vector<Event> events() const { return events_; }
    void clear() { events_.clear(); }
    // The object an event names, through AccessibleObjectFromEvent.
    Com<IAccessible> objectOf(const Event& event) const;
    // True once an event of that type naming an object of that name came.
    bool saw(DWORD event, const std::wstring& name) const;

private:
    static void CALLBACK Proc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD);
    HWND hwnd_;
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<Event> events_;
};

}  // namespace a11y_test
