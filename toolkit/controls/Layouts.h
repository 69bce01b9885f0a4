#pragma once
// The layouts: children stacked top to bottom or left to right (with
// stretchable children sharing the free space), one page at a time (tab),
// and the rarely used tile, child-layout and transparent containers.
#include "toolkit/controls/Container.h"

namespace SkinUI {

// Vertical and horizontal layouts share one algorithm along a main axis.
class CLineLayoutUI : public CContainerUI {
protected:
    explicit CLineLayoutUI(bool vertical) : vertical_(vertical) {}
    void LayoutChildren() override;

private:
    bool vertical_;
};

class CVerticalLayoutUI : public CLineLayoutUI {
public:
    CVerticalLayoutUI() : CLineLayoutUI(true) {}
    std::wstring_view GetClass() const override { return L"VerticalLayout"; }
};

class CHorizontalLayoutUI : public CLineLayoutUI {
public:
    CHorizontalLayoutUI() : CLineLayoutUI(false) {}
    std::wstring_view GetClass() const override { return L"HorizontalLayout"; }
};

class CTabLayoutUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"TabLayout"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

    // Children after the current one start hidden.
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    int GetCurSel() const { return curSel_; }
    // Shows child `index`, hides the others and with `notify` sends
    // "tabselect" (wParam new index, lParam previous). False for an index
    // outside the children.
    bool SelectItem(int index, bool notify = true);

protected:
    void LayoutChildren() override;

private:
    int curSel_ = -1;
};

// Children in a grid of "columns" columns (or as many as "itemsize" fits).
class CTileLayoutUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"TileLayout"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    int GetColumns() const { return columns_; }

protected:
    void LayoutChildren() override;

private:
    int columns_ = 1;
    SIZE itemSize_{};
};

// A container whose content comes from another layout file ("xmlfile");
// loading that file is the builder's business.
class CChildLayoutUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"ChildLayout"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    const std::wstring& GetChildLayoutXML() const { return xmlFile_; }

private:
    std::wstring xmlFile_;
};

class CTransBkContainerUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"TransBkContainer"; }
};

}  // namespace SkinUI
