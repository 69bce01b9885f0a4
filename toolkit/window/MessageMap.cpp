/*
 * Routes a control's notification record to member handlers. NotifyPump first offers the record to
 * a virtual window registered under the record's name, then LoopDispatch walks the class's map
 * chain from the most derived map through each base pointer, and FindMessageEntry picks at most
 * one entry per table. The root class adds a table holding only the end marker, so the chain
 * always ends with a map that never matches.
 */
#include "toolkit/window/MessageMap.h"

#include <cwchar>

#include "toolkit/controls/Control.h"
#include "utility/text.h"

namespace SkinUI {

const MessageMapEntry CNotifyPump::messageEntries_[] = {
    {nullptr, nullptr, kMessageMapEnd, nullptr, nullptr},
};
const MessageMap CNotifyPump::messageMap_ = {nullptr, &CNotifyPump::messageEntries_[0]};

const MessageMapEntry* FindMessageEntry(const MessageMapEntry* entries, const NotifyMsg& msg) {
    if (!entries) return nullptr;
    // The sender's name is fetched once. A record with no sender can only match type-only entries,
    // because an empty name never equals an entry that names a control.
    const std::wstring senderName = msg.pSender ? msg.pSender->GetName() : std::wstring();
    const MessageMapEntry* typeOnly = nullptr;
    for (const MessageMapEntry* entry = entries; entry->kind != kMessageMapEnd; ++entry) {
        if (msg.sType != entry->type) continue;
        if (entry->control[0] == L'\0') {
            typeOnly = entry;
        } else if (senderName == entry->control) {
            return entry;
        }
    }
    return typeOnly;
}

bool CNotifyPump::AddVirtualWnd(const std::wstring& name, CNotifyPump* pump) {
    if (!pump) return false;
    return virtualWnds_.emplace(utility::text::toLower(name), pump).second;
}

bool CNotifyPump::RemoveVirtualWnd(const std::wstring& name) {
    return virtualWnds_.erase(utility::text::toLower(name)) > 0;
}

bool CNotifyPump::NotifyPump(NotifyMsg& msg) {
    if (!msg.sVirtualWnd.empty()) {
        auto it = virtualWnds_.find(utility::text::toLower(msg.sVirtualWnd));
        // When the virtual window has no handler for the record, it falls through to this pump's
        // own maps.
        if (it != virtualWnds_.end() && it->second->LoopDispatch(msg)) return true;
    }
    return LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(NotifyMsg& msg) {
    // The first map with a match wins, so a derived class's type-only entry hides even a base
    // entry that names the sender.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        const MessageMapEntry* entry = FindMessageEntry(map->entries, msg);
        if (!entry) continue;
        // kind says which of the two member pointers the entry filled in.
        if (entry->kind == kHandlerParams) (this->*entry->params)(msg.wParam, msg.lParam);
        else (this->*entry->notify)(msg);
        return true;
    }
    return false;
}

}  // namespace SkinUI
