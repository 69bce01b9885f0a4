#pragma once
// The host a CRichEditUI gives the system's windowless rich-edit text
// services ("msftedit.dll"): the services draw and edit the text, the host
// answers their questions about the control and its window.
#include <windows.h>
#include <richedit.h>
#include <textserv.h>

#include <string>

#include "utility/unique_any.h"

namespace SkinUI {

class CRichEditUI;

class CTextHost : public ITextHost {
public:
    // The services for `owner`, or null when the library or the manager's
    // window is missing.
    static utility::UniqueCom<CTextHost> Create(CRichEditUI* owner);

    ITextServices* Services() const { return services_.get(); }
    // The control is going away: no more calls into it.
    void Detach() { owner_ = nullptr; }
    // Re-reads the control's settings (font, colours, flags, rectangle).
    void SettingsChanged();
    std::wstring GetText() const;
    void SetText(const std::wstring& text);
    // Passes a window message; the services' result.
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled = nullptr);
    void Draw(HDC hdc, const RECT& rcPaint);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITextHost
    HDC TxGetDC() override;
    INT TxReleaseDC(HDC hdc) override;
    // The scroll bars are the control's own; they follow the services.
    WINBOOL TxShowScrollBar(INT, WINBOOL) override;
    WINBOOL TxEnableScrollBar(INT, INT) override;
    WINBOOL TxSetScrollRange(INT, LONG, INT, WINBOOL) override;
    WINBOOL TxSetScrollPos(INT, INT, WINBOOL) override;
    void TxInvalidateRect(LPCRECT, WINBOOL) override;
    void TxViewChange(WINBOOL update) override;
    WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
    WINBOOL TxShowCaret(WINBOOL show) override;
    WINBOOL TxSetCaretPos(INT x, INT y) override;
    WINBOOL TxSetTimer(UINT id, UINT timeout) override;
    void TxKillTimer(UINT id) override;
    void TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) override;
    void TxSetCapture(WINBOOL capture) override;
    void TxSetFocus() override;
    void TxSetCursor(HCURSOR cursor, WINBOOL) override { ::SetCursor(cursor); }
    WINBOOL TxScreenToClient(LPPOINT pt) override;
    WINBOOL TxClientToScreen(LPPOINT pt) override;
    HRESULT TxActivate(LONG* oldState) override;
    HRESULT TxDeactivate(LONG) override { return S_OK; }
    HRESULT TxGetClientRect(LPRECT rc) override;
    HRESULT TxGetViewInset(LPRECT rc) override;
    HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
    HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
    COLORREF TxGetSysColor(int index) override { return ::GetSysColor(index); }
    HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
    HRESULT TxGetMaxLength(DWORD* length) override;
    HRESULT TxGetScrollBars(DWORD* bars) override;
    HRESULT TxGetPasswordChar(TCHAR* ch) override;
    HRESULT TxGetAcceleratorPos(LONG* pos) override;
    HRESULT TxGetExtent(LPSIZEL) override { return E_NOTIMPL; }
    HRESULT OnTxCharFormatChange(const CHARFORMATW*) override { return S_OK; }
    HRESULT OnTxParaFormatChange(const PARAFORMAT*) override { return S_OK; }
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
    HRESULT TxNotify(DWORD notify, void*) override;
    HIMC TxImmGetContext() override { return nullptr; }
    void TxImmReleaseContext(HIMC) override {}
    HRESULT TxGetSelectionBarWidth(LONG* width) override;

private:
    explicit CTextHost(CRichEditUI* owner) : owner_(owner) {}
    virtual ~CTextHost();
    HWND Window() const;
    RECT ClientRect() const;

    CRichEditUI* owner_;
    utility::UniqueCom<ITextServices> services_;
    ULONG refs_ = 1;
    CHARFORMAT2W charFormat_{};
    PARAFORMAT2 paraFormat_{};
    bool changing_ = false;  // our own TxSetText: no notification
};

}  // namespace SkinUI
