#pragma once
// Progress bars (horizontal or vertical, fore colour and fore image over the
// filled part) and the slider built on them.
#include "toolkit/controls/Label.h"

namespace SkinUI {

class CProgressUI : public CLabelUI {
public:
    std::wstring_view GetClass() const override { return L"Progress"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

    bool IsHorizontal() const { return horizontal_; }
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    int GetValue() const { return value_; }
    void SetMinValue(int min) { min_ = min; Invalidate(); }
    void SetMaxValue(int max) { max_ = max; Invalidate(); }
    void SetValue(int value);
    // An empty range becomes min..min+1 and the value is pulled into it.
    void NormalizeRange();
    // The filled part for the current (normalised) values.
    RECT GetFillRect();

protected:
    void PaintStatusImage(HDC hdc) override;

    bool horizontal_ = true;
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    DWORD foreColor_ = 0;
    ImageAttr foreImage_;
};

class CSliderUI : public CProgressUI {
public:
    std::wstring_view GetClass() const override { return L"Slider"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;
    bool IsTabStop() const override { return true; }
    RECT GetThumbRect();

protected:
    void PaintStatusImage(HDC hdc) override;

private:
    // The value under `pt`, in steps.
    int ValueAt(POINT pt);

    SIZE thumbSize_{10, 10};
    int step_ = 1;
    bool sendMove_ = false;
    bool captured_ = false;
    ImageAttr thumbImage_, thumbHotImage_, thumbPushedImage_;
};

}  // namespace SkinUI
