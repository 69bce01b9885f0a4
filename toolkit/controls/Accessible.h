#pragma once
// What a screen reader learns about a window's controls: the role, name,
// state and value of each control (plain functions, tested without a
// window) and the IAccessible objects that answer WM_GETOBJECT.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace SkinUI {

class CControlUI;
class CUIManager;

// Shared by every accessible object of one window; the manager cuts it when
// its tree goes, and objects clients still hold answer CO_E_OBJNOTCONNECTED.
struct AccessibleLink;

// The MSAA role of `control`, or 0 when it stays out of the tree
// (decoration: no text, no tooltip, nothing to act on).
LONG AccessibleRoleOf(const CControlUI* control);
// Its text without mark-up ("@id" resolved), else its tooltip, else its
// "accname" attribute (a name that is never shown).
std::wstring AccessibleNameOf(const CControlUI* control);
// Progress as a percentage, an edit's text; false when it has no value.
bool AccessibleValueOf(const CControlUI* control, std::wstring& value);
// STATE_SYSTEM_* bits, with OFFSCREEN judged against the manager's client area.
LONG AccessibleStateOf(const CControlUI* control);
// The word a reader says for the default action, empty when there is none.
std::wstring AccessibleActionOf(const CControlUI* control);
// The visible children of `control` that are in the tree, in layout order.
std::vector<CControlUI*> AccessibleChildrenOf(const CControlUI* control);
// Text with the label mark-up tags removed and line breaks as spaces.
std::wstring StripMarkup(const std::wstring& text);

// WM_GETOBJECT: the window's client object for OBJID_CLIENT, made through
// LresultFromObject; false (leave it to the system) for other objects.
bool AnswerGetObject(std::shared_ptr<AccessibleLink>& link, CUIManager* manager, HWND hwnd,
                     WPARAM wParam, LPARAM lParam, LRESULT& result);
// The tree is gone: objects that clients still hold become zombies.
void DisconnectAccessible(std::shared_ptr<AccessibleLink>& link);
// Accessible objects alive in the process (tests check none leak).
LONG LiveAccessibleObjects();

}  // namespace SkinUI
