// The gallery window as a screen reader and a keyboard-only user meet it:
// the IAccessible tree read through oleacc, default actions, WinEvents, the
// objects a reader keeps after the window is gone, and real key presses that
// reach and press every button and option with the focus mark on screen.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "support/screen_input.h"
#include "support/test_support.h"
#include "support/accessible_test_util.h"
#include "toolkit/controls/Accessible.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/draw/SkinStore.h"
#include "utility/text.h"
#include "tools/gallery/GalleryWindow.h"

using namespace SkinUI;
using namespace a11y_test;
using gallery::GalleryWindow;
using testing_support::pumpFor;
using testing_support::pumpUntil;

namespace {

// Opens the gallery window from the gallery_skin folder for each test, waits until it has a
// layered frame, parks the pointer off the window and clears its click and event records. Every
// test therefore starts with no hot control and empty logs.
class GalleryReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourcePath(testing_support::binPath(L"gallery_skin"));
        window_ = new GalleryWindow();
        ASSERT_TRUE(window_->Open());
        window_->ShowWindow(true, true);
        ::SetForegroundWindow(hwnd());
        // Waits up to 5 seconds for the first layered frame before any test reads the window.
        ASSERT_TRUE(pumpUntil([this] { return frameShown(); }, 5000)) << "no layered frame";
        // The pointer away from every control: no hot state in the table.
        testing_support::mouseMoveTo(POINT{window().right + 40, window().bottom + 40}, hwnd());
        pumpFor(50);
        // Cleared after the pointer move, so records made while opening and hovering stay out of
        // the tests' expectations.
        window_->ClearRecords();
    }
    void TearDown() override {
        // The next window opens at the same place: leave no pointer over it.
        testing_support::mouseMoveTo(POINT{0, 0}, nullptr);
        pumpFor(50);
        // The window may already be gone, because the zombie test destroys it and the keyboard
        // test closes it.
        if (window_ && ::IsWindow(hwnd())) ::DestroyWindow(hwnd());
        delete window_;
        window_ = nullptr;
        // The resource path lives in the shared skin store, so it is reset for other tests.
        GetSkinStore().resourcePath.clear();
    }
    HWND hwnd() const { return window_->GetHWND(); }
    RECT window() const {
        RECT rc{};
        ::GetWindowRect(hwnd(), &rc);
        return rc;
    }
    bool frameShown() const {
        const DWORD* pixels = nullptr;
        SIZE size{};
        return window_->GetManager().GetLayeredFrame(pixels, size);
    }
    CControlUI* control(const wchar_t* name) {
        CControlUI* c = window_->GetManager().FindControl(name);
        // A missing name is reported with the name itself as the failure message.
        EXPECT_NE(nullptr, c) << name;
        return c;
    }
    // Finds an accessible object by name and role under the window's client object, flagging the
    // test when either lookup fails.
    Com<IAccessible> object(const std::wstring& name, LONG role = 0) {
        Com<IAccessible> client = clientOf(hwnd());
        EXPECT_TRUE(client);
        Com<IAccessible> found = findObject(client.get(), name, role);
        EXPECT_TRUE(found) << std::string(name.begin(), name.end());
        return found;
    }
    // Both read a single row of the object itself through rowOf.
    static LONG stateOf(IAccessible* object) { return rowOf(object).state; }
    static std::wstring valueOf(IAccessible* object) { return rowOf(object).value; }
    void key(WORD vk) { testing_support::keyPress(vk, hwnd()); }

    GalleryWindow* window_ = nullptr;
};

// Other state bits, such as focused, are masked out before comparing, so the table does not depend
// on where the focus is.
constexpr LONG kStates = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_CHECKED |
                         STATE_SYSTEM_SELECTED | STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN |
                         STATE_SYSTEM_READONLY;

// readTree lists the tree below the client object in depth-first order. Each row must match name,
// role, masked state and value. Where a control is named, the row must also match that control's
// rectangle in screen coordinates.
TEST_F(GalleryReaderTest, TheTreeNamesEveryControlWithItsRoleStateAndValue) {
    Com<IAccessible> client = clientOf(hwnd());
    ASSERT_TRUE(client);
    Row self = rowOf(client.get());
    EXPECT_EQ(ROLE_SYSTEM_CLIENT, self.role);
    EXPECT_EQ(L"Gallery", self.name);  // the window's title, from the system's object
    struct Expected {
        int depth;
        const wchar_t* name;
        LONG role;
        LONG state;
        const wchar_t* value;
        const wchar_t* control;  // for the location; null for none
    } expected[] = {
        {0, L"", ROLE_SYSTEM_GROUPING, 0, L"", L"titlebar"},
        {1, L"Gallery", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, L"", L"title"},
        // No text: the tooltip names the picture buttons; the empty caption
        // space is decoration and stays out.
        {1, L"Minimise", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, L"", L"minbtn"},
        {1, L"Close", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, L"", L"closebtn"},
        {0, L"", ROLE_SYSTEM_PAGETABLIST, 0, L"", L"tabbar"},
        {1, L"Controls", ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTED, L"", L"tabcontrols"},
        {1, L"Licence", ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_FOCUSABLE, L"", L"tablicence"},
        // The hidden licence page is not in the tree.
        {0, L"", ROLE_SYSTEM_GROUPING, 0, L"", L"pages"},
        {1, L"", ROLE_SYSTEM_GROUPING, 0, L"", L"controlspage"},
        {2, L"Red plain bold green", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, L"", L"markup"},
        {2, L"", ROLE_SYSTEM_GROUPING, 0, L"", nullptr},
        {3, L"Count", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, L"", L"countbtn"},
        {3, L"Other", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, L"", L"otherbtn"},
        {3, L"Off", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, L"", L"offbtn"},
        {2, L"", ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE, L"", L"nameedit"},
        {2, L"", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, L"40%", L"progress"},
        {2, L"", ROLE_SYSTEM_GROUPING, 0, L"", nullptr},
        {3, L"Slow", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, L"", L"slow"},
        {3, L"Fast", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_FOCUSABLE, L"", L"fast"},
        {3, L"Agree", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_FOCUSABLE, L"", L"agree"},
        {2, L"A multi-line label: long words wrap inside the label's width when they do not fit on one line.",
         ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, L"", L"multi"},
        {0, L"float", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, L"", L"badge"},
    };
    std::vector<Row> rows = readTree(client.get());
    // A count mismatch stops the test before the loop, since rows and expected are indexed
    // together.
    ASSERT_EQ(std::size(expected), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expected& e = expected[i];
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << (e.control ? std::string(e.control, e.control + wcslen(e.control)) : ""));
        EXPECT_EQ(e.depth, row.depth);
        EXPECT_EQ(e.name, row.name);
        // Roles are compared as text so a failure prints a readable role.
        EXPECT_EQ(roleText(e.role), roleText(row.role));
        EXPECT_EQ(e.state, row.state & kStates) << std::hex << row.state;
        EXPECT_EQ(e.value, row.value);
        if (e.control) {
            RECT rc = control(e.control)->GetPos();
            ::MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
            // GetPos is client-relative. MapWindowPoints with a null target converts both corners
            // to screen coordinates to match the object's location.
            EXPECT_TRUE(::EqualRect(&rc, &row.screen));
        }
    }

    // AccessibleChildren, as most tools walk the tree, gets the same objects.
    VARIANT children[8];
    LONG got = 0;
    // S_FALSE: fewer children than asked for.
    ASSERT_TRUE(SUCCEEDED(::AccessibleChildren(client.get(), 0, 8, children, &got)));
    // Four children at depth 0: titlebar, tabbar, pages and the float badge.
    ASSERT_EQ(4, got);
    for (LONG i = 0; i < got; ++i) {
        EXPECT_EQ(VT_DISPATCH, children[i].vt) << i;
        ::VariantClear(&children[i]);
    }

    // Hit testing and parents lead to the same objects.
    RECT count = rows[11].screen;
    VARIANT hit;
    ::VariantInit(&hit);
    // rows[11] is the Count button. A hit test at its centre must return that button's object,
    // whose parent is the unnamed grouping of the button row.
    ASSERT_EQ(S_OK, client->accHitTest((count.left + count.right) / 2, (count.top + count.bottom) / 2, &hit));
    ASSERT_EQ(VT_DISPATCH, hit.vt);
    Com<IAccessible> button;
    ASSERT_EQ(S_OK, hit.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(button.put())));
    ::VariantClear(&hit);
    EXPECT_EQ(L"Count", rowOf(button.get()).name);
    Com<IDispatch> parent;
    ASSERT_EQ(S_OK, button->get_accParent(parent.put()));
    Com<IAccessible> row;
    ASSERT_EQ(S_OK, parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(row.put())));
    EXPECT_EQ(ROLE_SYSTEM_GROUPING, rowOf(row.get()).role);
    BSTR action = nullptr;
    ASSERT_EQ(S_OK, button->get_accDefaultAction(childId(CHILDID_SELF), &action));
    EXPECT_STREQ(L"Press", action);
    ::SysFreeString(action);
}

// A default action must behave like a mouse click, raising the same toolkit notifications and
// WinEvents. The count button's press also moves the progress from 40% to 50%.
TEST_F(GalleryReaderTest, DefaultActionsDoWhatAClickDoesAndEventsFollow) {
    EventRecorder recorder(hwnd());
    ASSERT_TRUE(recorder.ok());
    Com<IAccessible> count = object(L"Count", ROLE_SYSTEM_PUSHBUTTON);
    Com<IAccessible> progress = findObject(clientOf(hwnd()).get(), L"", ROLE_SYSTEM_PROGRESSBAR);
    ASSERT_TRUE(count && progress);
    EXPECT_EQ(L"40%", valueOf(progress.get()));

    ASSERT_EQ(S_OK, count->accDoDefaultAction(childId(CHILDID_SELF)));
    EXPECT_TRUE(pumpUntil([&] { return window_->Clicks().size() == 1; }, 2000));
    EXPECT_EQ((std::vector<std::wstring>{L"count"}), window_->Clicks());
    EXPECT_EQ(L"50%", valueOf(progress.get()));
    // The progress bar has no name, so its value-change event is looked for under the empty name.
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_VALUECHANGE, L""); }, 2000));

    // A disabled button refuses, as it ignores clicks.
    Com<IAccessible> off = object(L"Off");
    // Only failure is checked, not which error code comes back.
    EXPECT_FALSE(SUCCEEDED(off->accDoDefaultAction(childId(CHILDID_SELF))));

    // Options: the radio moves within its group, the check box toggles.
    Com<IAccessible> slow = object(L"Slow"), fast = object(L"Fast"), agree = object(L"Agree");
    ASSERT_EQ(S_OK, fast->accDoDefaultAction(childId(CHILDID_SELF)));
    ASSERT_EQ(S_OK, agree->accDoDefaultAction(childId(CHILDID_SELF)));
    pumpFor(100);
    EXPECT_TRUE(stateOf(fast.get()) & STATE_SYSTEM_CHECKED);
    EXPECT_FALSE(stateOf(slow.get()) & STATE_SYSTEM_CHECKED);
    EXPECT_TRUE(stateOf(agree.get()) & STATE_SYSTEM_CHECKED);
    EXPECT_TRUE(recorder.saw(EVENT_OBJECT_STATECHANGE, L"Fast"));
    EXPECT_TRUE(recorder.saw(EVENT_OBJECT_STATECHANGE, L"Slow"));
    EXPECT_TRUE(recorder.saw(EVENT_OBJECT_STATECHANGE, L"Agree"));
    // Only click and selectchanged lines are kept. Fast and Agree each give a click followed by
    // selectchanged, in press order, and Slow losing its check adds no line of its own.
    std::vector<std::wstring> expectedEvents{L"click countbtn", L"click fast", L"selectchanged fast",
                                             L"click agree", L"selectchanged agree"};
    std::vector<std::wstring> seen;
    for (const std::wstring& e : window_->Events()) {
        if (e.rfind(L"click ", 0) == 0 || e.rfind(L"selectchanged ", 0) == 0) seen.push_back(e);
    }
    EXPECT_EQ(expectedEvents, seen);

    // Taking the focus is announced, and the object names what has it.
    recorder.clear();
    // SELFLAG_TAKEFOCUS moves the manager's focus to the button. The button then reports
    // STATE_SYSTEM_FOCUSED and is what get_accFocus on the client returns.
    ASSERT_EQ(S_OK, count->accSelect(SELFLAG_TAKEFOCUS, childId(CHILDID_SELF)));
    EXPECT_EQ(control(L"countbtn"), window_->GetManager().GetFocus());
    EXPECT_TRUE(stateOf(count.get()) & STATE_SYSTEM_FOCUSED);
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_FOCUS, L"Count"); }, 2000));
    VARIANT focus;
    ::VariantInit(&focus);
    ASSERT_EQ(S_OK, clientOf(hwnd())->get_accFocus(&focus));
    ASSERT_EQ(VT_DISPATCH, focus.vt);
    Com<IAccessible> focused;
    focus.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(focused.put()));
    ::VariantClear(&focus);
    EXPECT_EQ(L"Count", rowOf(focused.get()).name);

    // A page tab: the other page shows, the first hides, the tab is selected.
    recorder.clear();
    Com<IAccessible> licence = object(L"Licence", ROLE_SYSTEM_PAGETAB);
    ASSERT_EQ(S_OK, licence->accDoDefaultAction(childId(CHILDID_SELF)));
    // The page switch is awaited through the tab layout's current selection, 1 being the licence
    // page.
    EXPECT_TRUE(pumpUntil([&] { return static_cast<CTabLayoutUI*>(control(L"pages"))->GetCurSel() == 1; }, 2000));
    EXPECT_TRUE(stateOf(licence.get()) & STATE_SYSTEM_SELECTED);
    // The test still holds count; its page is now hidden, so it reports STATE_SYSTEM_INVISIBLE.
    EXPECT_TRUE(stateOf(count.get()) & STATE_SYSTEM_INVISIBLE);  // kept by the reader, now hidden
    bool shown = false, hidden = false;
    for (const EventRecorder::Event& e : recorder.events()) {
        // Events for controls carry the negated accessible id of the control as the child id, so
        // each page is matched by its own id.
        if (e.event == EVENT_OBJECT_SHOW && e.child == -static_cast<LONG>(control(L"licencepage")->GetAccessibleId())) shown = true;
        if (e.event == EVENT_OBJECT_HIDE && e.child == -static_cast<LONG>(control(L"controlspage")->GetAccessibleId())) hidden = true;
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
    Com<IAccessible> text = findObject(clientOf(hwnd()).get(), L"", ROLE_SYSTEM_TEXT);
    ASSERT_TRUE(text);
    // The only text object now is the licence text. It is read-only, and its value starts with
    // "Licence terms".
    EXPECT_EQ(0u, valueOf(text.get()).rfind(L"Licence terms", 0));
    EXPECT_TRUE(stateOf(text.get()) & STATE_SYSTEM_READONLY);
}

// Setting text through the control updates the edit's value at once and raises a value-change
// event. Renaming the title raises a name-change event under the new name.
TEST_F(GalleryReaderTest, TypedTextIsTheEditValueAndNameChangesAreAnnounced) {
    EventRecorder recorder(hwnd());
    Com<IAccessible> edit = findObject(clientOf(hwnd()).get(), L"", ROLE_SYSTEM_TEXT);
    ASSERT_TRUE(edit);
    control(L"nameedit")->SetText(L"Ada");
    EXPECT_EQ(L"Ada", valueOf(edit.get()));
    control(L"title")->SetText(L"Renamed");
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_NAMECHANGE, L"Renamed"); }, 2000));
    bool valueEvent = false;
    for (const EventRecorder::Event& e : recorder.events()) {
        // Matched by child id because the edit's object has no name.
        if (e.event == EVENT_OBJECT_VALUECHANGE && e.child == -static_cast<LONG>(control(L"nameedit")->GetAccessibleId())) {
            valueEvent = true;
        }
    }
    EXPECT_TRUE(valueEvent);
}

// After the window is destroyed, objects still held answer each call shown here with
// CO_E_OBJNOTCONNECTED and leave their out parameters empty.
TEST_F(GalleryReaderTest, ObjectsAReaderKeepsOutliveTheWindowAsZombies) {
    Com<IAccessible> client = clientOf(hwnd());
    Com<IAccessible> count = object(L"Count");
    ASSERT_TRUE(client && count);
    ::DestroyWindow(hwnd());
    pumpFor(50);
    BSTR name = nullptr;
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, count->get_accName(childId(CHILDID_SELF), &name));
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, count->accDoDefaultAction(childId(CHILDID_SELF)));
    LONG children = -1;
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, client->get_accChildCount(&children));
    Com<IDispatch> parent;
    EXPECT_EQ(CO_E_OBJNOTCONNECTED, count->get_accParent(parent.put()));
    // Released by the reader, nothing is left behind.
    client.reset();
    count.reset();
    // LiveAccessibleObjects counts objects not yet released. 0 here means that dropping the last
    // references freed them all.
    EXPECT_EQ(0, LiveAccessibleObjects());
}

// ---- another process ----

// The table as lines "depth|name|role|state|value", states a reader acts on.
std::string tableText(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& row : rows) {
        // State is masked with kStates as in the in-process check, and text is written as UTF-8,
        // so both processes produce comparable bytes.
        out += std::to_string(row.depth) + "|" + utility::text::toUtf8(row.name) + "|" + std::to_string(row.role) + "|" +
               std::to_string(row.state & kStates) + "|" + utility::text::toUtf8(row.value) + "\n";
    }
    return out;
}

// Runs in a child copy of this program (see the test below): reads the
// window named in the environment and presses "Count", as a reader in its
// own process would.
TEST(GalleryReaderChild, ReadsTheWindowOfAnotherProcess) {
    wchar_t window[32] = {};
    wchar_t output[MAX_PATH] = {};
    // Both variables are set only by the parent test while it starts this program, so a normal run
    // skips.
    if (!::GetEnvironmentVariableW(L"ZV_A11Y_READ_WINDOW", window, 32) ||
        !::GetEnvironmentVariableW(L"ZV_A11Y_READ_OUTPUT", output, MAX_PATH)) {
        GTEST_SKIP() << "runs only as the child of GalleryReaderTest";
    }
    // The parent writes the handle with %lx, so it is read back in base 16.
    HWND hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoul(window, nullptr, 16)));
    std::string text;
    Com<IAccessible> client = clientOf(hwnd);
    if (!client) {
        text = "no object";
    } else {
        text = tableText(readTree(client.get()));
        Com<IAccessible> count = findObject(client.get(), L"Count", ROLE_SYSTEM_PUSHBUTTON);
        EventRecorder recorder(hwnd);
        VARIANT self = childId(CHILDID_SELF);
        // E_FAIL is recorded when Count cannot be found; S_OK prints as 0.
        HRESULT hr = count ? count->accDoDefaultAction(self) : E_FAIL;
        text += "press " + std::to_string(static_cast<long>(hr)) + "\n";
        // The press moves the bar: its event reaches this process too.
        std::wstring value = L"none";
        pumpUntil(
            [&] {
                // Stops at the first value-change event. value stays "none" when that event's
                // object cannot be obtained.
                for (const EventRecorder::Event& e : recorder.events()) {
                    if (e.event != EVENT_OBJECT_VALUECHANGE) continue;
                    if (Com<IAccessible> bar = recorder.objectOf(e)) value = rowOf(bar.get()).value;
                    return true;
                }
                return false;
            },
            5000);
        text += "value event " + utility::text::toUtf8(value) + "\n";
    }
    // Opened in binary mode so the line ends reach the parent unchanged.
    FILE* file = _wfopen(output, L"wb");
    ASSERT_NE(nullptr, file);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// Starts a second copy of this test program, which reads the window from its own process. Its
// table, its press result and the value it observes must all match what this process sees.
TEST_F(GalleryReaderTest, AnotherProcessReadsTheSameTableAndPresses) {
    testing_support::TempDir dir;
    const std::wstring output = dir.file(L"table.txt");
    // Read before the child starts, while the progress still shows 40%.
    const std::string seenHere = tableText(readTree(clientOf(hwnd()).get()));
    wchar_t window[32];
    swprintf(window, 32, L"%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd())));
    ::SetEnvironmentVariableW(L"ZV_A11Y_READ_WINDOW", window);
    ::SetEnvironmentVariableW(L"ZV_A11Y_READ_OUTPUT", output.c_str());
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The filter runs only the child test in the copy.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=GalleryReaderChild.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // A null environment makes the child inherit this process's current one, so the variables are
    // set just before the call and removed just after it.
    BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    ::SetEnvironmentVariableW(L"ZV_A11Y_READ_WINDOW", nullptr);
    ::SetEnvironmentVariableW(L"ZV_A11Y_READ_OUTPUT", nullptr);
    ASSERT_TRUE(started);
    // The child's calls arrive as messages to this thread: keep pumping.
    bool ended = pumpUntil([&] { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 30000);
    // A child still running after 30 seconds is terminated so it cannot outlive the test.
    if (!ended) ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ASSERT_TRUE(ended);
    // "press 0" is S_OK, and the event value of 50% shows that the child's press moved the bar.
    EXPECT_EQ(seenHere + "press 0\nvalue event 50%\n", testing_support::readFile(output));
    EXPECT_TRUE(pumpUntil([&] { return window_->Clicks().size() == 1; }, 2000));
    EXPECT_EQ(50, static_cast<CProgressUI*>(control(L"progress"))->GetValue());
}

// ---- the keyboard alone ----

TEST_F(GalleryReaderTest, TabReachesEveryButtonAndOptionInLayoutOrderWithTheFocusMark) {
    // The frame the window pushes shows the mark round the control, outside
    // it: a light line round a dark one, halfway down its left side.
    auto markShown = [&](const wchar_t* name) {
        // Polls the pushed frame until the pixel just outside the control's left edge, at its
        // vertical middle, is the light mark colour and the pixel to its right is the dark one.
        // Alpha is ignored.
        return pumpUntil(
            [&] {
                const DWORD* pixels = nullptr;
                SIZE size{};
                if (!window_->GetManager().GetLayeredFrame(pixels, size)) return false;
                const RECT& rc = control(name)->GetPos();
                // Frame pixels are row-major with size.cx per row, e.g. a control at left 20 with
                // an outset of 2 is sampled at column 18.
                const DWORD* at = pixels + (rc.top + rc.bottom) / 2 * size.cx + rc.left - kFocusMarkOutset;
                return (at[0] & 0xFFFFFF) == (kFocusMarkLight & 0xFFFFFF) && (at[1] & 0xFFFFFF) == (kFocusMarkDark & 0xFFFFFF);
            },
            2000);
    };
    ::SetForegroundWindow(hwnd());
    ::SetFocus(hwnd());
    // The expected Tab order. The disabled Off button, the progress bar and the labels are not in
    // it.
    const wchar_t* order[] = {L"minbtn", L"closebtn", L"tabcontrols", L"tablicence", L"countbtn",
                              L"otherbtn", L"nameedit", L"slow", L"fast", L"agree"};
    EventRecorder recorder(hwnd());
    for (const wchar_t* name : order) {
        key(VK_TAB);
        ASSERT_TRUE(pumpUntil([&] { return window_->GetManager().GetFocus() == control(name); }, 2000)) << name;
        std::wstring which = name;
        if (which != L"nameedit") {  // the edit shows its focused image and the caret
            EXPECT_TRUE(markShown(name)) << "no focus mark on " << std::string(name, name + wcslen(name));
        }
    }
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_FOCUS, L"Agree"); }, 2000));
    // Shift+Tab walks back.
    INPUT shift{};
    // Shift is pressed and released around Tab as separate inputs, so Tab arrives with Shift held
    // and moves from agree back to fast.
    shift.type = INPUT_KEYBOARD;
    shift.ki.wVk = VK_SHIFT;
    testing_support::sendInput(&shift, 1, hwnd());
    key(VK_TAB);
    shift.ki.dwFlags = KEYEVENTF_KEYUP;
    testing_support::sendInput(&shift, 1, hwnd());
    EXPECT_TRUE(pumpUntil([&] { return window_->GetManager().GetFocus() == control(L"fast"); }, 2000));

    // Arrows move within the option group and select; Space presses. A
    // reader sees the checked state move with the focus.
    Com<IAccessible> slow = object(L"Slow"), fast = object(L"Fast"), agree = object(L"Agree");
    Com<IAccessible> progress = findObject(clientOf(hwnd()).get(), L"", ROLE_SYSTEM_PROGRESSBAR);
    ASSERT_TRUE(slow && fast && agree && progress);
    recorder.clear();
    // From fast, Left moves the focus to slow and also selects it, and a reader sees FOCUSED and
    // CHECKED together.
    key(VK_LEFT);
    EXPECT_TRUE(pumpUntil([&] { return static_cast<COptionUI*>(control(L"slow"))->IsSelected(); }, 2000));
    EXPECT_EQ(control(L"slow"), window_->GetManager().GetFocus());
    EXPECT_EQ(STATE_SYSTEM_FOCUSED | STATE_SYSTEM_CHECKED,
              stateOf(slow.get()) & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_CHECKED));
    EXPECT_FALSE(stateOf(fast.get()) & STATE_SYSTEM_CHECKED);
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_FOCUS, L"Slow"); }, 2000));
    key(VK_RIGHT);  // slow was already selected; now the selection moves
    EXPECT_TRUE(pumpUntil([&] { return static_cast<COptionUI*>(control(L"fast"))->IsSelected(); }, 2000));
    EXPECT_FALSE(static_cast<COptionUI*>(control(L"slow"))->IsSelected());
    EXPECT_TRUE(stateOf(fast.get()) & STATE_SYSTEM_CHECKED);
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_STATECHANGE, L"Fast"); }, 2000));
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_STATECHANGE, L"Slow"); }, 2000));
    key(VK_TAB);
    // Tab from fast reaches agree, and Space checks it.
    key(VK_SPACE);
    EXPECT_TRUE(pumpUntil([&] { return static_cast<COptionUI*>(control(L"agree"))->IsSelected(); }, 2000));
    EXPECT_TRUE(stateOf(agree.get()) & STATE_SYSTEM_CHECKED);

    // Round again to the buttons: Space and Enter press them.
    window_->ClearRecords();
    for (int i = 0; i < 5; ++i) key(VK_TAB);  // minbtn, closebtn, two tabs, countbtn
    ASSERT_EQ(control(L"countbtn"), window_->GetManager().GetFocus());
    EXPECT_TRUE(markShown(L"countbtn"));
    // Space presses countbtn, Tab moves to otherbtn and Enter presses it, giving two clicks in
    // that order.
    key(VK_SPACE);
    key(VK_TAB);
    key(VK_RETURN);
    EXPECT_TRUE(pumpUntil([&] { return window_->Clicks().size() == 2; }, 2000));
    EXPECT_EQ((std::vector<std::wstring>{L"count", L"any otherbtn"}), window_->Clicks());
    EXPECT_EQ(L"50%", valueOf(progress.get()));
    EXPECT_TRUE(pumpUntil([&] { return recorder.saw(EVENT_OBJECT_VALUECHANGE, L""); }, 2000));

    // The tab row: the arrow switches the page and the focus stays on the tabs.
    key(VK_TAB);  // the edit
    key(VK_TAB);  // slow
    for (int i = 0; i < 5; ++i) key(VK_TAB);  // fast, agree, minbtn, closebtn, tabcontrols
    ASSERT_EQ(control(L"tabcontrols"), window_->GetManager().GetFocus());
    // Right on the focused tabcontrols shows page 1 and moves the focus to tablicence; Left later
    // reverses both.
    key(VK_RIGHT);
    auto* pages = static_cast<CTabLayoutUI*>(control(L"pages"));
    EXPECT_TRUE(pumpUntil([&] { return pages->GetCurSel() == 1; }, 2000));
    EXPECT_EQ(control(L"tablicence"), window_->GetManager().GetFocus());
    key(VK_SPACE);
    key(VK_LEFT);
    EXPECT_TRUE(pumpUntil([&] { return pages->GetCurSel() == 0; }, 2000));
    EXPECT_EQ(control(L"tabcontrols"), window_->GetManager().GetFocus());

    // A mouse press hides the mark again, as the system does.
    testing_support::mouseClickAt(testing_support::screenCentre(hwnd(), control(L"otherbtn")->GetPos()), hwnd());
    EXPECT_FALSE(window_->GetManager().ShowsFocusCues());

    // Minimise through the keyboard, then close with Enter on the close button.
    window_->GetManager().SetFocus(control(L"minbtn"));
    key(VK_SPACE);
    // Space on minbtn minimises the window. It is then restored and made foreground again so that
    // the following keys reach it.
    EXPECT_TRUE(pumpUntil([&] { return ::IsIconic(hwnd()) != FALSE; }, 3000));
    ::ShowWindow(hwnd(), SW_RESTORE);
    ::SetForegroundWindow(hwnd());
    ::SetFocus(hwnd());
    pumpFor(100);
    window_->GetManager().SetFocus(control(L"minbtn"));
    key(VK_TAB);
    ASSERT_EQ(control(L"closebtn"), window_->GetManager().GetFocus());
    key(VK_RETURN);
    EXPECT_TRUE(pumpUntil([&] { return !::IsWindow(hwnd()); }, 3000));
    // Enter on closebtn destroys the window, and the test expects a close result of 1.
    EXPECT_EQ(1u, window_->CloseResult());
}

}  // namespace
