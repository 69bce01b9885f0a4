/*
 * Maps a layout tag to a newly allocated control. CreateControlForTag checks the exact tag
 * "GifAnim" first, then walks kTags in order, comparing without regard to case, and calls the
 * matching entry's create function, which news the class that entry was instantiated for. Several
 * tags share one class, so "Combo" and "ComboBox" both make a CComboUI. A tag found nowhere yields
 * null, and the caller owns any control returned.
 */
#include "toolkit/controls/ControlFactory.h"

#include <cwctype>

#include "toolkit/controls/Button.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/controls/UnusedControls.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/controls/ScrollBar.h"

namespace SkinUI {

namespace {

// One instantiation per control class, so each table entry can hold a plain function pointer that
// constructs that class.
template <typename T>
CControlUI* make() {
    return new T();
}

struct TagEntry {
    const wchar_t* tag;
    CControlUI* (*create)();
};

const TagEntry kTags[] = {
    {L"Control", make<CControlUI>},
    {L"Container", make<CContainerUI>},
    {L"VerticalLayout", make<CVerticalLayoutUI>},
    {L"RAre", make<CVerticalLayoutUI>},
    {L"HorizontalLayout", make<CHorizontalLayoutUI>},
    {L"HBox", make<CHorizontalLayoutUI>},
    {L"TileLayout", make<CTileLayoutUI>},
    {L"TabLayout", make<CTabLayoutUI>},
    {L"ChildLayout", make<CChildLayoutUI>},
    {L"TransBkContainer", make<CTransBkContainerUI>},
    {L"Label", make<CLabelUI>},
    {L"Text", make<CTextUI>},
    {L"Button", make<CButtonUI>},
    {L"Option", make<COptionUI>},
    {L"CheckBox", make<CCheckBoxUI>},
    {L"Edit", make<CEditUI>},
    {L"RichEdit", make<CRichEditUI>},
    {L"Progress", make<CProgressUI>},
    {L"Slider", make<CSliderUI>},
    {L"ScrollBar", make<CScrollBarUI>},
    {L"Combo", make<CComboUI>},
    {L"ComboBox", make<CComboUI>},
    {L"List", make<CListUI>},
    {L"ListHeader", make<CListHeaderUI>},
    {L"ListHeaderItem", make<CListHeaderItemUI>},
    {L"ListLabelElement", make<CListLabelElementUI>},
    {L"ListTextElement", make<CListTextElementUI>},
    {L"ListContainerElement", make<CListContainerElementUI>},
    {L"ListHBoxElement", make<CListHBoxElementUI>},
    {L"Tree", make<CTreeViewUI>},
    {L"TreeView", make<CTreeViewUI>},
    {L"TreeNode", make<CTreeNodeUI>},
    {L"DateTime", make<CDateTimeUI>},
    {L"ActiveX", make<CActiveXUI>},
    {L"WebBrowser", make<CWebBrowserUI>},
};

// Lengths must match first; then each character pair is compared after towlower. So "hbox" matches
// "HBox", while "HBo" fails on length at once.
bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

}  // namespace

CControlUI* CreateControlForTag(std::wstring_view tag) {
    // Compared with == before the table, so "gifanim" or "GIFANIM" falls through to a table
    // without that tag and yields null.
    if (tag == L"GifAnim") return new CGifAnimUI();
    for (const TagEntry& entry : kTags) {
        if (equalsNoCase(tag, entry.tag)) return entry.create();
    }
    return nullptr;
}

}  // namespace SkinUI
