// Notification delivery and static message maps.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/test_support.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/window/MessageMap.h"

using namespace SkinUI;
using toolkit_test::make;
using Lines = std::vector<std::wstring>;

namespace {

// Two levels of maps, as a window class and its base.
class BasePump : public CNotifyPump {
public:
    // Declares this class's own map; the BEGIN_MESSAGE_MAP block below names CNotifyPump as its
    // base, so a record this map does not handle is looked up there next.
    SKINUI_DECLARE_MESSAGE_MAP()
    void OnClick(NotifyMsg& msg) { calls.push_back(L"base click " + msg.pSender->GetName()); }
    void OnTimer(NotifyMsg&) { calls.push_back(L"base timer"); }
    // Each handler appends one line here, so a test compares this vector to see which handlers ran
    // and in what order; a record that reaches no handler adds nothing.
    Lines calls;
};

// The base map has one type-only entry each for "click" and "timer"; DerivedPump reaches OnTimer
// only through this map, because its own map has no "timer" entry.
SKINUI_BEGIN_MESSAGE_MAP(BasePump, CNotifyPump)
    SKINUI_ON_NOTIFY(L"click", &BasePump::OnClick)
    SKINUI_ON_NOTIFY(L"timer", &BasePump::OnTimer)
SKINUI_END_MESSAGE_MAP()

class DerivedPump : public BasePump {
public:
    SKINUI_DECLARE_MESSAGE_MAP()
    void OnAnyClick(NotifyMsg& msg) { calls.push_back(L"any click " + msg.pSender->GetName()); }
    void OnLaterAnyClick(NotifyMsg& msg) { calls.push_back(L"later click " + msg.pSender->GetName()); }
    void OnOk(NotifyMsg&) { calls.push_back(L"ok click"); }
    // Bound with SKINUI_ON_CONTROL_PARAMS, so it receives the record's wParam and lParam rather
    // than the record itself; a tabselect with wParam 2 and lParam 0 logs "tab 2,0".
    void OnTab(WPARAM wParam, LPARAM lParam) {
        calls.push_back(L"tab " + std::to_wstring(wParam) + L"," + std::to_wstring(lParam));
    }
};

// The named entry sits between two type-only entries on purpose.
SKINUI_BEGIN_MESSAGE_MAP(DerivedPump, BasePump)
    SKINUI_ON_NOTIFY(L"click", &DerivedPump::OnAnyClick)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"ok", &DerivedPump::OnOk)
    SKINUI_ON_NOTIFY(L"click", &DerivedPump::OnLaterAnyClick)
    SKINUI_ON_CONTROL_PARAMS(L"tabselect", L"tabs", &DerivedPump::OnTab)
SKINUI_END_MESSAGE_MAP()

// A map without "click": clicks reach the base map.
class QuietPump : public BasePump {
public:
    // QuietPump has its own map but no "click" entry, so a click is looked up in BasePump's map
    // next.
    SKINUI_DECLARE_MESSAGE_MAP()
    void OnSelect(NotifyMsg&) { calls.push_back(L"select"); }
};

SKINUI_BEGIN_MESSAGE_MAP(QuietPump, BasePump)
    SKINUI_ON_NOTIFY(L"selectchanged", &QuietPump::OnSelect)
SKINUI_END_MESSAGE_MAP()

NotifyMsg record(const wchar_t* type, CControlUI& sender, WPARAM wParam = 0, LPARAM lParam = 0) {
    // Only type, sender and the two parameters are set; sVirtualWnd keeps whatever the default
    // NotifyMsg holds, so tests that route to a virtual window assign it after calling record.
    NotifyMsg msg;
    msg.sType = type;
    msg.pSender = &sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return msg;
}

// Two type-only "click" entries surround a named one. The expected lines show that the "ok" sender
// reaches only OnOk, and any other sender reaches only the later OnLaterAnyClick. OnAnyClick, the
// first type-only entry, never runs.
TEST(MessageMapTest, NamedEntryWinsAndOtherwiseTheLastTypeOnlyEntry) {
    // These controls belong to no tree, so each unique_ptr is the only thing that deletes its
    // control.
    std::unique_ptr<CControlUI> ok(make<CControlUI>(L"name=\"ok\""));
    std::unique_ptr<CControlUI> other(make<CControlUI>(L"name=\"closebtn\""));
    std::unique_ptr<CControlUI> tabs(make<CControlUI>(L"name=\"tabs\""));
    DerivedPump pump;
    NotifyMsg msg = record(L"click", *ok);
    EXPECT_TRUE(pump.NotifyPump(msg));
    msg = record(L"click", *other);
    EXPECT_TRUE(pump.NotifyPump(msg));
    // The "tabs" entry matches this sender by name; wParam 2 and lParam 0 come back as "tab 2,0".
    msg = record(L"tabselect", *tabs, 2, 0);
    EXPECT_TRUE(pump.NotifyPump(msg));
    // Named entries only match their control.
    msg = record(L"tabselect", *ok, 1, 0);
    EXPECT_FALSE(pump.NotifyPump(msg));
    // Types are compared exactly; unknown types are not handled.
    msg = record(L"Click", *ok);
    EXPECT_FALSE(pump.NotifyPump(msg));
    // The derived map found nothing for "timer": the base map's entry.
    msg = record(L"timer", *ok);
    EXPECT_TRUE(pump.NotifyPump(msg));
    // Four records were handled and four lines were logged, in dispatch order; the two refused
    // records added nothing.
    EXPECT_EQ((Lines{L"ok click", L"later click closebtn", L"tab 2,0", L"base timer"}), pump.calls);
}

// The click reaches BasePump::OnClick through the base map, while "selectchanged" is found in
// QuietPump's own map.
TEST(MessageMapTest, DerivedMapWithoutAnEntryFallsBackToTheBase) {
    std::unique_ptr<CControlUI> close(make<CControlUI>(L"name=\"closebtn\""));
    QuietPump pump;
    NotifyMsg msg = record(L"click", *close);
    EXPECT_TRUE(pump.NotifyPump(msg));
    msg = record(L"selectchanged", *close);
    EXPECT_TRUE(pump.NotifyPump(msg));
    EXPECT_EQ((Lines{L"base click closebtn", L"select"}), pump.calls);
}

// The second AddVirtualWnd differs from the first only in case and is refused, so virtual window
// names compare without case.
TEST(MessageMapTest, VirtualWindowIsTriedFirstByNameWithoutCase) {
    std::unique_ptr<CControlUI> ok(make<CControlUI>(L"name=\"ok\""));
    DerivedPump window;
    QuietPump page;
    // A record whose sVirtualWnd names a registered page is offered to that page first; here the
    // page's base map handles the click, and the window's own maps never see it.
    EXPECT_TRUE(window.AddVirtualWnd(L"Page1", &page));
    EXPECT_FALSE(window.AddVirtualWnd(L"page1", &page));
    NotifyMsg msg = record(L"click", *ok);
    msg.sVirtualWnd = L"PAGE1";
    EXPECT_TRUE(window.NotifyPump(msg));
    EXPECT_EQ((Lines{L"base click ok"}), page.calls);
    EXPECT_TRUE(window.calls.empty());
    // Not handled by the virtual window: the window's own maps.
    msg = record(L"tabselect", *ok);
    msg.sVirtualWnd = L"page1";
    EXPECT_FALSE(window.NotifyPump(msg));
    // Removal looks the name up without case as well, so "PAGE1" removes the page registered as
    // "Page1".
    EXPECT_TRUE(window.RemoveVirtualWnd(L"PAGE1"));
}

// DispatchNotify first runs the sender's own listeners, then hands the record to each notifier the
// manager holds; window.log and second each receive one copy.
TEST(DispatchNotifyTest, SenderListenersFirstThenNotifiersInOrder) {
    auto* root = make<CVerticalLayoutUI>(L"virtualwnd=\"Page\"");
    auto* button = make<CButtonUI>(L"name=\"b\"");
    root->Add(button);
    toolkit_test::Window window(root);
    toolkit_test::NotifyLog second;
    window.manager.AddNotifier(&second);
    // The same notifier pointer is refused a second time, which is why second logs the click only
    // once.
    EXPECT_FALSE(window.manager.AddNotifier(&second));
    Lines order;
    NotifyMsg seen;
    button->AddNotifyListener([&](NotifyMsg& msg) {
        order.push_back(L"listener");
        seen = msg;
    });
    // The mouse point set here is the one the later record carries in ptMouse.
    window.manager.OnMouseMove(POINT{3, 4});
    window.manager.DispatchNotify(button, L"click", 5, 6);
    EXPECT_EQ((Lines{L"listener"}), order);
    EXPECT_EQ((Lines{L"click b"}), window.log.lines);
    EXPECT_EQ((Lines{L"click b"}), second.lines);
    // The record carries the mouse point, the time and the virtual window.
    EXPECT_EQ(3, seen.ptMouse.x);
    EXPECT_EQ(4, seen.ptMouse.y);
    EXPECT_NE(0u, seen.dwTimestamp);
    // The button itself has no virtualwnd attribute; the record gets "Page" from its parent root.
    EXPECT_EQ(L"Page", seen.sVirtualWnd);
    EXPECT_EQ(5u, seen.wParam);
}

TEST(DispatchNotifyTest, AsynchronousRecordsArriveLaterAndRepeatsCanMerge) {
    auto* root = make<CVerticalLayoutUI>(L"name=\"root\"");
    toolkit_test::Window window(root);
    // A log made with true also writes wParam and lParam, as the "0,0" suffixes below show.
    window.log = toolkit_test::NotifyLog(true);
    // The fifth argument queues the record instead of delivering it now. In the next call, false
    // as the sixth argument lets a queued timer from the same sender absorb the new one: the first
    // timer keeps its place in the queue, ahead of "scroll", but now carries wParam 2.
    window.manager.DispatchNotify(root, L"timer", 1, 0, true);
    window.manager.DispatchNotify(root, L"timer", 2, 0, true, false);  // merges into the first
    window.manager.DispatchNotify(root, L"scroll", 3, 0, true, false);
    // Without the sixth argument a repeat is queued as its own record, behind "scroll".
    window.manager.DispatchNotify(root, L"timer", 4, 0, true);         // repeats allowed
    // A synchronous record is delivered before any queued one, so "click" is the only line before
    // the pump runs.
    window.manager.DispatchNotify(root, L"click", 0, 0, false);
    EXPECT_EQ((Lines{L"click root 0,0"}), window.log.lines);
    // Pumps messages for up to 5000 ms until the three queued records, merged from four calls,
    // have arrived.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return window.log.lines.size() == 4; }, 5000));
    EXPECT_EQ((Lines{L"click root 0,0", L"timer root 2,0", L"scroll root 3,0", L"timer root 4,0"}),
              window.log.lines);
}

TEST(DispatchNotifyTest, DestroyedSenderDropsItsQueuedRecords) {
    auto* root = make<CVerticalLayoutUI>(L"name=\"root\"");
    auto* child = make<CControlUI>(L"name=\"gone\"");
    root->Add(child);
    toolkit_test::Window window(root);
    window.manager.DispatchNotify(child, L"timer", 0, 0, true);
    window.manager.DispatchNotify(root, L"timer", 0, 0, true);
    // After the child leaves the tree, its queued timer must never be delivered, while the root's
    // queued timer still is.
    root->Remove(child);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !window.log.lines.empty(); }, 5000));
    // The extra 50 ms after the first line gives a dropped record time to show up if it were still
    // queued.
    testing_support::pumpFor(50);
    EXPECT_EQ((Lines{L"timer root"}), window.log.lines);
}

// The two options share the group "pages", and the tab layout holds page0 and page1; only the
// listener below connects the options to the pages.
TEST(InputTest, TabPagesFocusAndTypingNotifyInOrder) {
    auto* root = make<CVerticalLayoutUI>(L"name=\"root\"");
    auto* bar = make<CHorizontalLayoutUI>(L"height=\"30\"");
    auto* tabs = make<CTabLayoutUI>(L"name=\"tabs\"");
    for (const wchar_t* name : {L"p0", L"p1"}) {
        auto* option = make<COptionUI>(L"group=\"pages\" width=\"50\"");
        option->SetName(name);
        bar->Add(option);
    }
    auto* page0 = make<CVerticalLayoutUI>(L"name=\"page0\"");
    auto* page1 = make<CVerticalLayoutUI>(L"name=\"page1\"");
    page1->Add(make<CEditUI>(L"name=\"e1\" height=\"30\""));
    page1->Add(make<CEditUI>(L"name=\"e2\" height=\"30\""));
    tabs->Add(page0);
    tabs->Add(page1);
    root->Add(bar);
    root->Add(tabs);
    toolkit_test::Window window(root);
    window.log = toolkit_test::NotifyLog(true);
    // The window switches pages when an option is selected.
    window.manager.FindControl(L"p1")->AddNotifyListener([&](NotifyMsg& msg) {
        if (msg.sType == L"selectchanged") tabs->SelectItem(1);
    });

    window.click(L"p1");
    window.click(L"e1");
    // OnChar goes to the focused e1 and yields textchanged; the first VK_TAB then moves focus to
    // e2, and VK_RETURN on e2 yields return.
    window.manager.OnChar(L'x');
    window.manager.OnKeyDown(VK_TAB);
    window.manager.OnKeyDown(VK_RETURN);
    window.manager.OnKeyDown(VK_TAB);  // wraps round to the first tab stop
    EXPECT_EQ((Lines{L"setfocus p1 0,0", L"click p1 0,0",
                     // The tab focuses its new page before announcing it.
                     L"killfocus p1 0,0", L"setfocus page1 0,0", L"tabselect tabs 1,0",
                     L"selectchanged p1 0,0",
                     L"killfocus page1 0,0", L"setfocus e1 0,0", L"textchanged e1 0,0",
                     L"killfocus e1 0,0", L"setfocus e2 0,0", L"return e2 0,0",
                     L"killfocus e2 0,0", L"setfocus p0 0,0"}),
              window.log.lines);
    // The character typed through OnChar lands in e1's text.
    EXPECT_EQ(L"x", window.manager.FindControl(L"e1")->GetText());
}

}  // namespace
