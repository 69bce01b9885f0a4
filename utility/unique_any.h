#pragma once
// One small owner for every handle type the system touches. The close
// function and the empty value are part of the type, so an owner can only be
// closed the right way:
//   using UniqueHKey = UniqueAny<HKEY, RegCloseKey>;
#include <windows.h>

#include <utility>

struct curl_slist;

namespace utility {

template <typename T, auto Close, T Empty = T{}>
class UniqueAny {
public:
    UniqueAny() = default;
    explicit UniqueAny(T value) : value_(value) {}
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueAny() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return value_ != Empty; }

    T release() { return std::exchange(value_, Empty); }
    void reset(T value = Empty) {
        T old = std::exchange(value_, value);
        if (old != Empty) Close(old);
    }
    // Resets and hands out the address for an out-parameter.
    T* put() {
        reset();
        return &value_;
    }

private:
    T value_ = Empty;
};

namespace detail {
inline void closeHandle(HANDLE h) { ::CloseHandle(h); }
inline void closeKey(HKEY k) { ::RegCloseKey(k); }
inline void freeGlobal(HGLOBAL g) { ::GlobalFree(g); }
inline void freeLocal(HLOCAL l) { ::LocalFree(l); }
inline void deleteGdiObject(HGDIOBJ o) { ::DeleteObject(o); }
inline void deleteDc(HDC dc) { ::DeleteDC(dc); }
inline void unmapView(void* view) { ::UnmapViewOfFile(view); }
inline void freeLibrary(HMODULE module) { ::FreeLibrary(module); }
inline void destroyHeap(HANDLE heap) { ::HeapDestroy(heap); }
}  // namespace detail

using UniqueHandle = UniqueAny<HANDLE, detail::closeHandle>;
using UniqueHKey = UniqueAny<HKEY, detail::closeKey>;
using UniqueHGlobal = UniqueAny<HGLOBAL, detail::freeGlobal>;
using UniqueHLocal = UniqueAny<HLOCAL, detail::freeLocal>;
using UniqueHModule = UniqueAny<HMODULE, detail::freeLibrary>;
// A heap from HeapCreate: destroying it returns all its pages at once.
using UniqueHeap = UniqueAny<HANDLE, detail::destroyHeap>;
// GDI objects (link gdi32 where used).
using UniqueHBitmap = UniqueAny<HBITMAP, detail::deleteGdiObject>;
using UniqueHFont = UniqueAny<HFONT, detail::deleteGdiObject>;
using UniqueHBrush = UniqueAny<HBRUSH, detail::deleteGdiObject>;
using UniqueHPen = UniqueAny<HPEN, detail::deleteGdiObject>;
using UniqueHRgn = UniqueAny<HRGN, detail::deleteGdiObject>;
// A memory DC from CreateCompatibleDC.
using UniqueMemDC = UniqueAny<HDC, detail::deleteDc>;

// Restores the object a DC held before SelectObject when the scope ends.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
    ~SelectGuard() {
        if (old_ != nullptr && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};
using UniqueMapView = UniqueAny<void*, detail::unmapView>;

// A window's DC from GetDC (null window: the screen), released when the
// scope ends.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) ::ReleaseDC(hwnd_, dc_);
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND hwnd_;
    HDC dc_;
};

// BeginPaint's DC for one WM_PAINT; EndPaint when the scope ends.
class PaintDc {
public:
    explicit PaintDc(HWND hwnd) : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &paint_)) {}
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    ~PaintDc() { ::EndPaint(hwnd_, &paint_); }
    HDC get() const { return dc_; }
    const RECT& area() const { return paint_.rcPaint; }

private:
    HWND hwnd_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A COM interface pointer: one reference, released when the owner goes.
template <typename T>
class UniqueCom {
public:
    UniqueCom() = default;
    explicit UniqueCom(T* pointer) : pointer_(pointer) {}  // takes over a reference
    UniqueCom(const UniqueCom&) = delete;
    UniqueCom& operator=(const UniqueCom&) = delete;
    UniqueCom(UniqueCom&& other) noexcept : pointer_(other.release()) {}
    UniqueCom& operator=(UniqueCom&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueCom() { reset(); }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    T* release() { return std::exchange(pointer_, nullptr); }
    void reset(T* pointer = nullptr) {
        T* old = std::exchange(pointer_, pointer);
        if (old) old->Release();
    }
    // Resets and hands out the address for an out-parameter
    // (QueryInterface, a factory function).
    T** put() {
        reset();
        return &pointer_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

private:
    T* pointer_ = nullptr;
};

// WinInet and libcurl handles. Their close functions are defined in net/,
// the one library that links WinInet and libcurl (HINTERNET and CURL* are
// both plain pointers, so no header of either is needed here).
namespace detail {
void closeInternet(void* handle);
void curlEasyCleanup(void* handle);
void curlSlistFreeAll(curl_slist* list);
}  // namespace detail
using UniqueHInternet = UniqueAny<void*, detail::closeInternet>;
using UniqueCurl = UniqueAny<void*, detail::curlEasyCleanup>;
using UniqueCurlSlist = UniqueAny<curl_slist*, detail::curlSlistFreeAll>;

// For CreateFile and friends, whose failure value is INVALID_HANDLE_VALUE.
class UniqueFileHandle {
public:
    UniqueFileHandle() = default;
    explicit UniqueFileHandle(HANDLE h) : h_(h) {}
    UniqueFileHandle(const UniqueFileHandle&) = delete;
    UniqueFileHandle& operator=(const UniqueFileHandle&) = delete;
    UniqueFileHandle(UniqueFileHandle&& o) noexcept : h_(o.release()) {}
    UniqueFileHandle& operator=(UniqueFileHandle&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~UniqueFileHandle() { reset(); }

    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        HANDLE old = std::exchange(h_, h);
        if (old != INVALID_HANDLE_VALUE) ::CloseHandle(old);
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Runs a one-off clean-up when the scope ends.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (armed_) f_();
    }
    void dismiss() { armed_ = false; }

private:
    F f_;
    bool armed_ = true;
};

}  // namespace utility
