/*
 * Declares further control classes; most only report their own class name and otherwise behave
 * exactly as their base. Three add input handling. The combo turns a button release inside it into
 * activation plus a "dropdown" notification. A list header item reports "headerclick". A list
 * label element reports "itemclick" and "itemactivate", and the text element inherits both.
 */
#pragma once
// Controls this program's layouts never use. They take their attributes
// (unknown ones are kept as custom attributes) and lay out and paint as the
// control they are built on.
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Layouts.h"

namespace SkinUI {

class CComboUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"Combo"; }
    bool IsTabStop() const override { return true; }
    // A click asks the window for the drop-down list.
    bool Activate() override {
        // The base Activate decides whether the control may act; "dropdown" is sent only when it
        // returns true.
        if (!CControlUI::Activate()) return false;
        Notify(L"dropdown");
        return true;
    }
    void DoEvent(TEventUI& event) override {
        // A button release inside the combo activates it; releases outside it, and every other
        // event, go to the container.
        if (event.Type == UIEVENT_BUTTONUP && PointIn(rcItem_, event.ptMouse)) {
            Activate();
            return;
        }
        CContainerUI::DoEvent(event);
    }
};

class CListUI : public CVerticalLayoutUI {
public:
    std::wstring_view GetClass() const override { return L"List"; }
};

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    std::wstring_view GetClass() const override { return L"ListHeader"; }
};

class CListHeaderItemUI : public CLabelUI {
public:
    std::wstring_view GetClass() const override { return L"ListHeaderItem"; }
    void DoEvent(TEventUI& event) override {
        // Only an enabled item, released while the mouse is over it, reports the click; other
        // events fall through to the label.
        if (event.Type == UIEVENT_BUTTONUP && IsEnabled() && PointIn(rcItem_, event.ptMouse)) {
            Notify(L"headerclick");
            return;
        }
        CLabelUI::DoEvent(event);
    }
};

class CListLabelElementUI : public CLabelUI {
public:
    std::wstring_view GetClass() const override { return L"ListLabelElement"; }
    void DoEvent(TEventUI& event) override {
        if (event.Type == UIEVENT_BUTTONUP && IsEnabled() && PointIn(rcItem_, event.ptMouse)) {
            Notify(L"itemclick");
            return;
        }
        // A double click needs no position check; it notifies "itemactivate" in place of a click.
        if (event.Type == UIEVENT_DBLCLICK && IsEnabled()) {
            Notify(L"itemactivate");
            return;
        }
        CLabelUI::DoEvent(event);
    }
};

class CListTextElementUI : public CListLabelElementUI {
public:
    std::wstring_view GetClass() const override { return L"ListTextElement"; }
};

class CListContainerElementUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"ListContainerElement"; }
};

class CListHBoxElementUI : public CHorizontalLayoutUI {
public:
    std::wstring_view GetClass() const override { return L"ListHBoxElement"; }
};

// A tree view is a list, so it lays out as a vertical layout.
class CTreeViewUI : public CListUI {
public:
    std::wstring_view GetClass() const override { return L"TreeView"; }
};

class CTreeNodeUI : public CListContainerElementUI {
public:
    std::wstring_view GetClass() const override { return L"TreeNode"; }
};

class CDateTimeUI : public CLabelUI {
public:
    std::wstring_view GetClass() const override { return L"DateTime"; }
};

class CActiveXUI : public CControlUI {
public:
    std::wstring_view GetClass() const override { return L"ActiveX"; }
};

class CWebBrowserUI : public CActiveXUI {
public:
    std::wstring_view GetClass() const override { return L"WebBrowser"; }
};

class CGifAnimUI : public CControlUI {
public:
    std::wstring_view GetClass() const override { return L"GifAnim"; }
};

}  // namespace SkinUI
