/*
 * Hosts windowless rich-edit text services for CRichEditUI by implementing ITextHost. Create
 * resolves the msftedit.dll factory once, builds the services around the host, activates them in
 * place and loads the owner's text. Each host callback forwards to the owner control or its
 * manager's paint window: invalidation, timers, caret, capture and scroll bars. SettingsChanged
 * turns the owner's font, colour and alignment into the character and paragraph formats the
 * services read, and tells the services that they changed. The changing_ flag keeps programmatic
 * text changes from being reported back to the owner.
 */
#include "toolkit/controls/RichEditHost.h"

#include <oleauto.h>

#include "toolkit/controls/Edit.h"
#include "toolkit/window/UIManager.h"
#include "utility/log.h"
#include "utility/system_dll.h"

namespace SkinUI {

namespace {

// Timer ids of the services, kept apart from the control's own ids.
constexpr UINT kServiceTimerBase = 0x100;

// Members stay null when the DLL or an export cannot be found.
struct TextServicesLibrary {
    PCreateTextServices create = nullptr;
    const IID* iidTextServices = nullptr;
    const IID* iidTextHost = nullptr;
};

// Resolved once: the library's factory and its two interface ids.
const TextServicesLibrary& library() {
    // The function-local static is initialised once. A failed load leaves every member null and is
    // not retried, so Create keeps returning empty.
    static TextServicesLibrary lib = [] {
        constexpr const wchar_t* kDll = L"msftedit.dll";
        TextServicesLibrary l;
        if (!utility::system_dll::load(kDll)) return l;
        l.create = utility::system_dll::function<PCreateTextServices>(kDll, "CreateTextServices");
        // The interface ids are read as addresses of data the DLL exports.
        l.iidTextServices = reinterpret_cast<const IID*>(utility::system_dll::address(kDll, "IID_ITextServices"));
        l.iidTextHost = reinterpret_cast<const IID*>(utility::system_dll::address(kDll, "IID_ITextHost"));
        return l;
    }();
    return lib;
}

// Drops the alpha byte and reorders the rest for GDI: 0xFF112233 becomes RGB(0x11, 0x22, 0x33).
COLORREF gdiColor(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

utility::UniqueCom<CTextHost> CTextHost::Create(CRichEditUI* owner) {
    const TextServicesLibrary& lib = library();
    CUIManager* manager = owner->GetManager();
    // An empty result means no library, no manager or no paint window.
    if (!lib.create || !lib.iidTextServices || !manager || !manager->GetPaintWindow()) return {};
    utility::UniqueCom<CTextHost> host(new CTextHost(owner));
    // The formats are filled before the services exist, so they are ready when the services ask.
    // With services_ still null, nothing is sent here.
    host->SettingsChanged();
    HRESULT hr = E_FAIL;
    {
        // Let go of the first interface before the host can go.
        utility::UniqueCom<IUnknown> unknown;
        // The host is passed as the services' ITextHost, with no outer unknown.
        hr = lib.create(nullptr, host.get(), unknown.put());
        if (SUCCEEDED(hr)) hr = unknown->QueryInterface(*lib.iidTextServices, host->services_.putVoid());
    }
    if (FAILED(hr) || !host->services_) {
        writeLog("CTextHost::Create", __LINE__, L"text services not created, hr 0x%08lx", hr);
        return {};
    }
    RECT rc = host->ClientRect();
    host->services_->OnTxInPlaceActivate(&rc);
    // Asks for change events only, so TxNotify receives EN_CHANGE.
    host->Send(EM_SETEVENTMASK, 0, ENM_CHANGE);
    // Goes through SetText, so the initial text is not reported back to the owner as an edit.
    host->SetText(owner->GetText());
    return host;
}

CTextHost::~CTextHost() {
    if (services_) {
        // The services are deactivated before being released.
        services_->OnTxInPlaceDeactivate();
        services_.reset();
    }
}

HWND CTextHost::Window() const {
    // Null when the owner or its manager is gone, and the window calls below then get a null
    // window.
    return owner_ && owner_->GetManager() ? owner_->GetManager()->GetPaintWindow() : nullptr;
}

RECT CTextHost::ClientRect() const {
    if (!owner_) return RECT{};
    RECT rc = owner_->GetTextRect();
    // An inverted text rectangle collapses to zero width or height.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CTextHost::SettingsChanged() {
    if (!owner_) return;
    CUIManager* manager = owner_->GetManager();
    HFONT font = manager ? manager->GetFont(owner_->GetFont()) : nullptr;
    LOGFONTW logFont{};
    ::GetObjectW(font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont),
                 &logFont);
    charFormat_ = CHARFORMAT2W{};
    charFormat_.cbSize = sizeof(charFormat_);
    charFormat_.dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD |
                         CFM_ITALIC | CFM_UNDERLINE;
    LONG dpi = ::GetDeviceCaps(utility::WindowDc(nullptr).get(), LOGPIXELSY);
    // Twips: 1440 per inch.
    charFormat_.yHeight = MulDiv(logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight, 1440, dpi);
    charFormat_.bCharSet = logFont.lfCharSet;
    charFormat_.bPitchAndFamily = logFont.lfPitchAndFamily;
    lstrcpynW(charFormat_.szFaceName, logFont.lfFaceName, LF_FACESIZE);
    if (logFont.lfWeight >= FW_BOLD) charFormat_.dwEffects |= CFE_BOLD;
    if (logFont.lfItalic) charFormat_.dwEffects |= CFE_ITALIC;
    if (logFont.lfUnderline) charFormat_.dwEffects |= CFE_UNDERLINE;
    DWORD color = owner_->GetTextColor();
    // A colour of 0 means the manager's default font colour.
    if (!color && owner_->GetManager()) color = owner_->GetManager()->GetDefaultFontColor();
    charFormat_.crTextColor = gdiColor(color);

    paraFormat_ = PARAFORMAT2{};
    paraFormat_.cbSize = sizeof(paraFormat_);
    paraFormat_.dwMask = PFM_ALIGNMENT | PFM_TABSTOPS;
    UINT align = owner_->GetTextAlign();
    paraFormat_.wAlignment = align == DT_CENTER ? PFA_CENTER : align == DT_RIGHT ? PFA_RIGHT : PFA_LEFT;
    paraFormat_.cTabCount = 1;
    // A single tab stop at 720 twips, which is half an inch.
    paraFormat_.rgxTabs[0] = 720;

    if (services_) {
        DWORD all = TXTBIT_CHARFORMATCHANGE | TXTBIT_PARAFORMATCHANGE | TXTBIT_CLIENTRECTCHANGE |
                    TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_READONLY | TXTBIT_USEPASSWORD |
                    TXTBIT_WORDWRAP | TXTBIT_BACKSTYLECHANGE;
        DWORD bits = 0;
        TxGetPropertyBits(all, &bits);
        // Passes the owner's current flags, with the change flags set, so the services fetch the
        // formats, rectangle and back style again.
        services_->OnTxPropertyBitsChange(all, bits | TXTBIT_CHARFORMATCHANGE | TXTBIT_PARAFORMATCHANGE |
                                                   TXTBIT_CLIENTRECTCHANGE | TXTBIT_BACKSTYLECHANGE);
    }
}

std::wstring CTextHost::GetText() const {
    if (!services_) return std::wstring();
    BSTR text = nullptr;
    if (FAILED(services_->TxGetText(&text)) || !text) return std::wstring();
    // The length comes from SysStringLen, so embedded nulls are kept; the BSTR is freed after
    // copying.
    std::wstring result(text, ::SysStringLen(text));
    ::SysFreeString(text);
    return result;
}

void CTextHost::SetText(const std::wstring& text) {
    if (!services_) return;
    // Set around TxSetText so TxNotify ignores the EN_CHANGE this causes.
    changing_ = true;
    services_->TxSetText(text.c_str());
    changing_ = false;
}

LRESULT CTextHost::Send(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    LRESULT result = 0;
    HRESULT hr = services_ ? services_->TxSendMessage(msg, wParam, lParam, &result) : E_FAIL;
    // Only S_OK counts as handled. Without services the result is 0 and handled is false.
    if (handled) *handled = hr == S_OK;
    return result;
}

void CTextHost::Draw(HDC hdc, const RECT& rcPaint) {
    if (!services_) return;
    RECT client = ClientRect();
    RECTL bounds{client.left, client.top, client.right, client.bottom};
    RECT update = rcPaint;
    services_->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, hdc, nullptr, &bounds, nullptr, &update,
                      nullptr, 0, TXTVIEW_ACTIVE);
}

// Both IUnknown and ITextHost, when its id was resolved, answer with the same pointer.
HRESULT CTextHost::QueryInterface(REFIID riid, void** object) {
    const IID* hostId = library().iidTextHost;
    if (IsEqualIID(riid, IID_IUnknown) || (hostId && IsEqualIID(riid, *hostId))) {
        *object = static_cast<ITextHost*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CTextHost::AddRef() { return ++refs_; }

ULONG CTextHost::Release() {
    // Returns the saved count, because the object may already be deleted.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

WINBOOL CTextHost::TxShowScrollBar(INT, WINBOOL) {
    // Each scroll bar callback ignores its arguments and lets the owner sync its own bars.
    if (owner_) owner_->SyncScrollBars();
    return TRUE;
}

WINBOOL CTextHost::TxEnableScrollBar(INT, INT) {
    if (owner_) owner_->SyncScrollBars();
    return TRUE;
}

WINBOOL CTextHost::TxSetScrollRange(INT, LONG, INT, WINBOOL) {
    if (owner_) owner_->SyncScrollBars();
    return TRUE;
}

WINBOOL CTextHost::TxSetScrollPos(INT, INT, WINBOOL) {
    if (owner_) owner_->SyncScrollBars();
    return TRUE;
}

// Uses the manager's paint window, and the release at 858 must use the same window.
HDC CTextHost::TxGetDC() { return ::GetDC(Window()); }
INT CTextHost::TxReleaseDC(HDC hdc) { return ::ReleaseDC(Window(), hdc); }

void CTextHost::TxInvalidateRect(LPCRECT, WINBOOL) {
    // Any invalidation repaints the whole owner; the rectangle is ignored.
    if (owner_) owner_->Invalidate();
}

void CTextHost::TxViewChange(WINBOOL update) {
    if (update && owner_) owner_->Invalidate();
}

WINBOOL CTextHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
    return ::CreateCaret(Window(), bitmap, width, height);
}

WINBOOL CTextHost::TxShowCaret(WINBOOL show) {
    return show ? ::ShowCaret(Window()) : ::HideCaret(Window());
}

WINBOOL CTextHost::TxSetCaretPos(INT x, INT y) { return ::SetCaretPos(x, y); }

WINBOOL CTextHost::TxSetTimer(UINT id, UINT timeout) {
    // Ids are offset by kServiceTimerBase so they stay apart from the owner's own timer ids.
    return owner_ && owner_->GetManager() &&
           owner_->GetManager()->SetTimer(owner_, kServiceTimerBase + id, timeout);
}

void CTextHost::TxKillTimer(UINT id) {
    if (owner_ && owner_->GetManager()) owner_->GetManager()->KillTimer(owner_, kServiceTimerBase + id);
}

void CTextHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {
    // Scrolling is handled by repainting the owner rather than moving pixels.
    if (owner_) owner_->Invalidate();
}

void CTextHost::TxSetCapture(WINBOOL capture) {
    if (capture) ::SetCapture(Window());
    else if (::GetCapture() == Window()) ::ReleaseCapture();
}

void CTextHost::TxSetFocus() {
    if (owner_) owner_->SetFocus();
}

WINBOOL CTextHost::TxScreenToClient(LPPOINT pt) { return ::ScreenToClient(Window(), pt); }
WINBOOL CTextHost::TxClientToScreen(LPPOINT pt) { return ::ClientToScreen(Window(), pt); }

HRESULT CTextHost::TxActivate(LONG* oldState) {
    if (oldState) *oldState = 0;
    return S_OK;
}

HRESULT CTextHost::TxGetClientRect(LPRECT rc) {
    *rc = ClientRect();
    return S_OK;
}

HRESULT CTextHost::TxGetViewInset(LPRECT rc) {
    *rc = RECT{};
    return S_OK;
}

HRESULT CTextHost::TxGetCharFormat(const CHARFORMATW** format) {
    *format = reinterpret_cast<const CHARFORMATW*>(&charFormat_);
    return S_OK;
}

HRESULT CTextHost::TxGetParaFormat(const PARAFORMAT** format) {
    *format = reinterpret_cast<const PARAFORMAT*>(&paraFormat_);
    return S_OK;
}

HRESULT CTextHost::TxGetBackStyle(TXTBACKSTYLE* style) {
    *style = owner_ && !owner_->IsTransparent() ? TXTBACK_OPAQUE : TXTBACK_TRANSPARENT;
    return S_OK;
}

HRESULT CTextHost::TxGetMaxLength(DWORD* length) {
    *length = INFINITE;
    return S_OK;
}

HRESULT CTextHost::TxGetScrollBars(DWORD* bars) {
    *bars = 0;
    if (!owner_) return S_OK;
    if (owner_->IsAutoVScroll()) *bars |= ES_AUTOVSCROLL;
    if (owner_->IsAutoHScroll()) *bars |= ES_AUTOHSCROLL;
    if (owner_->GetVerticalScrollBar()) *bars |= WS_VSCROLL;
    if (owner_->GetHorizontalScrollBar()) *bars |= WS_HSCROLL;
    return S_OK;
}

HRESULT CTextHost::TxGetPasswordChar(TCHAR* ch) {
    *ch = L'*';
    return S_OK;
}

HRESULT CTextHost::TxGetAcceleratorPos(LONG* pos) {
    *pos = -1;
    return S_OK;
}

HRESULT CTextHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
    DWORD value = 0;
    if (owner_) {
        if (owner_->IsRich()) value |= TXTBIT_RICHTEXT;
        if (owner_->IsMultiLine()) value |= TXTBIT_MULTILINE;
        if (owner_->IsReadOnly()) value |= TXTBIT_READONLY;
        if (owner_->IsPasswordMode()) value |= TXTBIT_USEPASSWORD;
        // Words wrap only in multi-line mode without automatic horizontal scrolling.
        if (owner_->IsMultiLine() && !owner_->IsAutoHScroll()) value |= TXTBIT_WORDWRAP;
    }
    *bits = value & mask;
    return S_OK;
}

HRESULT CTextHost::TxNotify(DWORD notify, void*) {
    // Only EN_CHANGE is forwarded, and not while SetText is running.
    if (notify == EN_CHANGE && owner_ && !changing_) owner_->OnServicesTextChanged();
    return S_OK;
}

HRESULT CTextHost::TxGetSelectionBarWidth(LONG* width) {
    *width = 0;
    return S_OK;
}

}  // namespace SkinUI
