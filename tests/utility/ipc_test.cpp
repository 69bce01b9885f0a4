/*
 * Checks how messages travel through utility::WindowIPC. A listener made with create() owns a
 * window of the class kClass and passes its messages to an IWindowIPCHandle, and a sender finds
 * that window by class name with open(). The Recorder handler keeps every call in the order it
 * arrives, so a test can check which messages got through and in what sequence. Posted messages
 * only reach the handler once pumpFor runs the message loop.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"
#include "utility/window_ipc.h"

using namespace testing_support;

namespace {
// Keeps each call in arrival order and always returns 0, so the tests can check both which
// messages were let through and their sequence.
struct Recorder : utility::IWindowIPCHandle {
    struct Call {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Call> calls;
    LRESULT onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) override {
        calls.push_back({message, wParam, lParam});
        return 0;
    }
};
const wchar_t kClass[] = L"ZvIpcTestClass";
}  // namespace

// WM_USER itself is posted but must not arrive. Only WM_USER + 1, 11123 and WM_COPYDATA are
// expected, which makes the limit "above WM_USER" and not "from WM_USER".
TEST(WindowIPC, OnlyMessagesAboveWmUserAndCopyDataReachTheHandler) {
    Recorder recorder;
    utility::WindowIPC listener;
    ASSERT_TRUE(listener.create(kClass, &recorder));

    utility::WindowIPC sender;
    ASSERT_TRUE(sender.open(kClass));
    EXPECT_EQ(sender.hwnd(), listener.hwnd());
    EXPECT_TRUE(sender.postMessage(WM_USER, 1, 2));
    EXPECT_TRUE(sender.postMessage(WM_USER + 1, 3, 4));
    EXPECT_TRUE(sender.postMessage(11123, 0, 0));
    COPYDATASTRUCT data = {7, 0, nullptr};
    // SendMessageW is handled at once, before the three posted messages are taken from the queue,
    // which is why WM_COPYDATA is recorded first.
    SendMessageW(listener.hwnd(), WM_COPYDATA, 55, reinterpret_cast<LPARAM>(&data));
    // Posted messages wait in the queue until a message loop runs, and pumpFor supplies that loop
    // for 100 ms.
    pumpFor(100);

    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[0].message, static_cast<UINT>(WM_COPYDATA));  // sent, so first
    EXPECT_EQ(recorder.calls[0].wParam, 55u);
    EXPECT_EQ(recorder.calls[0].lParam, reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(recorder.calls[1].message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(recorder.calls[1].wParam, 3u);
    EXPECT_EQ(recorder.calls[1].lParam, 4);
    EXPECT_EQ(recorder.calls[2].message, 11123u);
    DestroyWindow(listener.hwnd());
}

TEST(WindowIPC, OpenWithoutAWindowFailsQuietly) {
    LogCapture log;
    utility::WindowIPC sender;
    EXPECT_FALSE(sender.open(L"ZvNoSuchClass"));
    EXPECT_FALSE(sender.postMessage(11123, 0, 0));
    EXPECT_TRUE(log.lines().empty());
}
