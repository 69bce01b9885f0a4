#pragma once
// Static message maps: a window class binds notification types (and
// optionally control names) to its member functions. Each map points at its
// base class's map; routing walks from the most derived map to the root.
#include <map>
#include <string>

#include "toolkit/window/Notify.h"

namespace SkinUI {

class CNotifyPump;

enum MessageHandlerKind {
    kMessageMapEnd = 0,
    kHandlerParams = 1,  // handler(wParam, lParam)
    kHandlerNotify = 2,  // handler(NotifyMsg&)
};

using ParamsHandler = void (CNotifyPump::*)(WPARAM, LPARAM);
using NotifyHandler = void (CNotifyPump::*)(NotifyMsg&);

struct MessageMapEntry {
    const wchar_t* type;
    const wchar_t* control;  // empty: any control
    int kind;
    ParamsHandler params;
    NotifyHandler notify;
};

struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;  // ends with kind kMessageMapEnd
};

// The entry of one map's table for `msg`: the entry naming the sender wins
// at once; otherwise the last type-only entry. Null when none matches.
const MessageMapEntry* FindMessageEntry(const MessageMapEntry* entries, const NotifyMsg& msg);

class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;

    // Virtual windows: named pumps tried first for records carrying their
    // name (compared without regard to case).
    bool AddVirtualWnd(const std::wstring& name, CNotifyPump* pump);
    bool RemoveVirtualWnd(const std::wstring& name);
    // Routes `msg`; true when some handler took it.
    bool NotifyPump(NotifyMsg& msg);

    virtual const MessageMap* GetMessageMap() const { return &messageMap_; }
    static const MessageMap messageMap_;

protected:
    // Searches the map chain only.
    bool LoopDispatch(NotifyMsg& msg);

private:
    static const MessageMapEntry messageEntries_[];
    std::map<std::wstring, CNotifyPump*> virtualWnds_;  // lower-case names
};

}  // namespace SkinUI

// In the class body (public section):
#define SKINUI_DECLARE_MESSAGE_MAP()                                  \
    const SkinUI::MessageMap* GetMessageMap() const override;        \
    static const SkinUI::MessageMap messageMap_;                     \
    static const SkinUI::MessageMapEntry messageEntries_[];

// In the source file:
//   SKINUI_BEGIN_MESSAGE_MAP(MyWindow, SkinUI::WindowImplBase)
//     SKINUI_ON_NOTIFY(L"click", &MyWindow::OnAnyClick)
//     SKINUI_ON_CONTROL_NOTIFY(L"click", L"okbtn", &MyWindow::OnOk)
//   SKINUI_END_MESSAGE_MAP()
#define SKINUI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const SkinUI::MessageMap* theClass::GetMessageMap() const { return &theClass::messageMap_; } \
    const SkinUI::MessageMap theClass::messageMap_ = {&baseClass::messageMap_,               \
                                                      &theClass::messageEntries_[0]};        \
    const SkinUI::MessageMapEntry theClass::messageEntries_[] = {
#define SKINUI_ON_CONTROL_NOTIFY(type, control, handler)                                    \
    {type, control, SkinUI::kHandlerNotify, nullptr, static_cast<SkinUI::NotifyHandler>(handler)},
#define SKINUI_ON_NOTIFY(type, handler) SKINUI_ON_CONTROL_NOTIFY(type, L"", handler)
#define SKINUI_ON_CONTROL_PARAMS(type, control, handler)                                    \
    {type, control, SkinUI::kHandlerParams, static_cast<SkinUI::ParamsHandler>(handler), nullptr},
#define SKINUI_ON_PARAMS(type, handler) SKINUI_ON_CONTROL_PARAMS(type, L"", handler)
#define SKINUI_END_MESSAGE_MAP() {nullptr, nullptr, SkinUI::kMessageMapEnd, nullptr, nullptr} };
