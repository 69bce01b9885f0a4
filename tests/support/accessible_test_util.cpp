/*
 * Reads a window's IAccessible tree through oleacc the way an assistive tool would, and records
 * the WinEvents it raises. clientOf gets the client object, rowOf snapshots one object's own
 * properties, and walk and findObject descend depth first through get_accChild, skipping children
 * that are not objects of their own. lookUp runs findObject on a detached thread with its own COM
 * initialization, sharing a LookupCall through shared_ptr so the thread may outlive the caller's
 * wait; the caller pumps messages meanwhile and retries once on a fresh thread. EventRecorder
 * feeds a static hook callback through one file-scope pointer, so only one recorder can receive
 * events at a time.
 */
#include "support/accessible_test_util.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "support/test_support.h"

namespace a11y_test {

// An integer VARIANT holds nothing to free, so callers may drop the result without VariantClear.
VARIANT childId(LONG id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

namespace {

VARIANT self() { return childId(CHILDID_SELF); }

DWORD processOf(HWND window) {
    // Starts at 0 so a call that writes nothing yields process 0.
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process;
}

// Child `i` (1-based) of `object` when it is an object of its own.
Com<IAccessible> childAt(IAccessible* object, LONG i) {
    Com<IDispatch> dispatch;
    Com<IAccessible> child;
    // S_FALSE means the child is a simple element known only by its id, so anything but S_OK
    // yields an empty pointer that the callers skip.
    if (object->get_accChild(childId(i), dispatch.put()) != S_OK || !dispatch) return child;
    dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(child.put()));
    return child;
}

// Takes ownership of the BSTR and frees it; null gives an empty string, and SysStringLen keeps any
// embedded nulls.
std::wstring take(BSTR text) {
    std::wstring out = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return out;
}

// Pre-order: each row is pushed before its subtree, so rows read in tree order with `depth` as
// indentation; a failing child count makes the object a leaf.
void walk(IAccessible* object, int depth, std::vector<Row>& rows) {
    LONG count = 0;
    if (FAILED(object->get_accChildCount(&count))) return;
    for (LONG i = 1; i <= count; ++i) {
        Com<IAccessible> child = childAt(object, i);
        if (!child) continue;
        rows.push_back(rowOf(child.get(), depth));
        walk(child.get(), depth + 1, rows);
    }
}

}  // namespace

Com<IAccessible> clientOf(HWND hwnd) {
    Com<IAccessible> object;
    ::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                 reinterpret_cast<void**>(object.put()));
    return object;
}

Row rowOf(IAccessible* object, int depth) {
    Row row;
    row.depth = depth;
    BSTR text = nullptr;
    if (object->get_accName(self(), &text) == S_OK) row.name = take(text);
    // Reset so the value call starts from null rather than the name's already freed string.
    text = nullptr;
    if (object->get_accValue(self(), &text) == S_OK) row.value = take(text);
    VARIANT v;
    ::VariantInit(&v);
    // Role and state count only as VT_I4; a role given as a string is left at 0, and VariantClear
    // frees such a BSTR before the next call reuses `v`.
    if (SUCCEEDED(object->get_accRole(self(), &v)) && v.vt == VT_I4) row.role = v.lVal;
    ::VariantClear(&v);
    if (SUCCEEDED(object->get_accState(self(), &v)) && v.vt == VT_I4) row.state = v.lVal;
    ::VariantClear(&v);
    long left = 0, top = 0, width = 0, height = 0;
    if (SUCCEEDED(object->accLocation(&left, &top, &width, &height, self()))) {
        // Location comes as origin plus size; left 10, width 80 gives right 90.
        row.screen = RECT{left, top, left + width, top + height};
    }
    return row;
}

std::vector<Row> readTree(IAccessible* object) {
    std::vector<Row> rows;
    // The root itself is not a row; its children are depth 0, and a null root gives no rows.
    if (object) walk(object, 0, rows);
    return rows;
}

Com<IAccessible> findObject(IAccessible* object, const std::wstring& name, LONG role) {
    LONG count = 0;
    if (!object || FAILED(object->get_accChildCount(&count))) return Com<IAccessible>();
    for (LONG i = 1; i <= count; ++i) {
        Com<IAccessible> child = childAt(object, i);
        if (!child) continue;
        Row row = rowOf(child.get());
        // Checked before descending, so the first match in pre-order wins: a whole earlier subtree
        // is searched before a later sibling.
        if (row.name == name && (role == 0 || row.role == role)) return child;
        if (Com<IAccessible> below = findObject(child.get(), name, role)) return below;
    }
    return Com<IAccessible>();
}

namespace {

// One lookup's inputs and answer, shared with its thread, which may outlive
// the caller's wait.
struct LookupCall {
    HWND window;
    std::wstring name;
    LONG role;
    Lookup result;
    // Stored last, after `result` is written, so a waiter that reads true sees the complete
    // answer.
    std::atomic<bool> done{false};
};

bool lookUpOnce(const std::shared_ptr<LookupCall>& call, DWORD boundMs) {
    std::thread([call] {
        ::CoInitialize(nullptr);
        {
            // The inner block ends these pointers' lifetime before CoUninitialize, so they are
            // released while COM is still initialized on this thread.
            Com<IAccessible> client = clientOf(call->window);
            Com<IAccessible> found = client ? findObject(client.get(), call->name, call->role) : Com<IAccessible>();
            call->result.found = static_cast<bool>(found);
            if (found) call->result.row = rowOf(found.get());
        }
        ::CoUninitialize();
        call->done = true;
    }).detach();
    // Pumped meanwhile: the window may belong to this thread.
    return testing_support::pumpUntil([&] { return call->done.load(); }, boundMs);
}

}  // namespace

Lookup lookUp(HWND window, const std::wstring& name, LONG role, DWORD boundMs) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A fresh LookupCall per attempt, so a late first thread writes into its own record and
        // never into the second attempt's answer; the worst case waits twice `boundMs`.
        auto call = std::make_shared<LookupCall>();
        call->window = window;
        call->name = name;
        call->role = role;
        if (lookUpOnce(call, boundMs)) {
            Lookup answer = call->result;
            answer.answered = true;
            return answer;
        }
        std::fprintf(stderr, "accessibility lookup of a window of process %lu did not answer in %lu ms%s\n",
                     static_cast<unsigned long>(processOf(window)), static_cast<unsigned long>(boundMs),
                     attempt == 0 ? ", once more on a fresh thread" : "");
    }
    // Neither attempt answered: `answered` and `found` are both false.
    return Lookup{};
}

std::wstring roleText(LONG role) {
    // Zero-filled, so a role with no text yields an empty string; longer text is cut to the
    // buffer.
    wchar_t text[128] = {};
    ::GetRoleTextW(static_cast<DWORD>(role), text, 128);
    return text;
}

namespace {
// The last object event, named by the headers only from Windows 7 on.
constexpr DWORD kLastObjectEvent = 0x80FF;
// Set by the constructor and cleared by the destructor; a second recorder would take over the
// static callback.
EventRecorder* recorder = nullptr;  // one at a time
}  // namespace

EventRecorder::EventRecorder(HWND hwnd) : hwnd_(hwnd) {
    recorder = this;
    // Every object event from EVENT_OBJECT_CREATE to kLastObjectEvent, from every thread of the
    // window's process; on failure `hook_` stays null and ok() is false.
    hook_ = ::SetWinEventHook(EVENT_OBJECT_CREATE, kLastObjectEvent, nullptr, Proc, processOf(hwnd), 0,
                              WINEVENT_OUTOFCONTEXT);
}

EventRecorder::~EventRecorder() {
    if (hook_) ::UnhookWinEvent(hook_);
    recorder = nullptr;
}

void CALLBACK EventRecorder::Proc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    // Only events on the client object of the recorded window are kept; the child id lets objectOf
    // resolve the element later.
    if (recorder && hwnd == recorder->hwnd_ && object == OBJID_CLIENT) {
        recorder->events_.push_back(Event{event, object, child});
    }
}

Com<IAccessible> EventRecorder::objectOf(const Event& event) const {
    Com<IAccessible> object;
    VARIANT child;
    ::VariantInit(&child);
    if (FAILED(::AccessibleObjectFromEvent(hwnd_, static_cast<DWORD>(event.object), static_cast<DWORD>(event.child),
                                           object.put(), &child))) {
        return Com<IAccessible>();
    }
    // A simple element would come back as its parent plus a child id; the
    // toolkit's controls are full objects.
    if (child.vt == VT_I4 && child.lVal != CHILDID_SELF) object.reset();
    ::VariantClear(&child);
    return object;
}

bool EventRecorder::saw(DWORD event, const std::wstring& name) const {
    for (const Event& e : events_) {
        if (e.event != event) continue;
        // The object is resolved now rather than when the event came, so one destroyed since then
        // may not resolve and does not count.
        Com<IAccessible> object = objectOf(e);
        if (object && rowOf(object.get()).name == name) return true;
    }
    return false;
}

}  // namespace a11y_test
