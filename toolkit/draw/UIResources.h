#pragma once
// A window's image and font tables, with one shared table of each per
// process. The window manager owns one of these; drawing code asks it for
// images by name and fonts by id.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "toolkit/draw/DpiScale.h"
#include "toolkit/draw/SkinStore.h"
#include "utility/unique_any.h"

namespace SkinUI {

struct FontInfo {
    utility::UniqueHFont font;
    std::wstring face;
    int size = 0;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    int dpi = kBaseDpi;  // the DPI its height was made for
    TEXTMETRICW metrics = {};
};

class CUIResources {
public:
    CUIResources() = default;
    CUIResources(const CUIResources&) = delete;
    CUIResources& operator=(const CUIResources&) = delete;
    virtual ~CUIResources();

    // With `type`, a name starting with a digit is a numeric resource id.
    // Replaces (and frees) an image of the same name.
    ImageInfo* AddImage(const wchar_t* name, const wchar_t* type, DWORD mask, bool hsl, bool shared);
    // This window's table first, then the shared one.
    ImageInfo* GetImage(const wchar_t* name) const;
    // GetImage, else AddImage (not shared).
    ImageInfo* GetImageEx(const wchar_t* name, const wchar_t* type, DWORD mask, bool hsl);
    // GetImageEx of the skin file's variant for this window's DPI: the
    // smallest of "name@1.5x.ext" and "name@2x.ext" drawn for at least this
    // DPI, else the largest there is, else the file itself.
    ImageInfo* GetImageForDpi(const wchar_t* name, const wchar_t* type, DWORD mask, bool hsl);
    // Frees this window's image of that name, such as a full-window picture
    // that another one replaced; a control still showing it loads it again.
    void RemoveImage(const wchar_t* name);
    // Changes whenever an image or font is freed or replaced, a font is
    // added, or a window's tables go: image pointers and fonts kept from an
    // older value are looked up anew.
    static unsigned ResourceGeneration();

    HFONT AddFont(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic, bool shared);
    // The font of `id`; the default font for -1 or an unknown id.
    HFONT GetFont(int id) const;
    const FontInfo* GetFontInfo(int id) const;
    void SetDefaultFont(const wchar_t* face, int size, bool bold, bool underline, bool italic);
    HFONT GetDefaultFont() const;

    // The DPI the window is shown at; the skin's sizes are for 96. Setting
    // another one makes this window's fonts anew at their sizes for that DPI;
    // a shared font made at another DPI is drawn from a copy of its own.
    int GetDpi() const { return dpi_; }
    void SetDpi(int dpi);
    LONG Scale(LONG value) const { return ScaleBy(value, dpi_); }
    RECT Scale(const RECT& rc) const { return ScaleBy(rc, dpi_); }
    SIZE Scale(SIZE size) const { return ScaleBy(size, dpi_); }

    void SetUseSharedResources(bool shared) { useShared_ = shared; }
    // Text metrics of new fonts are read through this DC when set.
    void SetPaintDC(HDC dc) { paintDC_ = dc; }
    HDC GetPaintDC() const { return paintDC_; }

    // Default text colours (ARGB), set from the window's attributes.
    DWORD defaultFontColor = 0xFF000000;
    DWORD disabledFontColor = 0xFFA7A6AA;
    DWORD linkFontColor = 0xFF0000FF;
    DWORD linkHoverFontColor = 0xFFD3215F;
    DWORD selectedBkColor = 0xFFBAE4FF;
    // Last mouse position in client coordinates, for link hover colours.
    POINT mousePoint = {-1, -1};

    static void RemoveSharedResources();

private:
    using ImageTable = std::map<std::wstring, ImagePtr>;
    using FontTable = std::map<std::wstring, std::unique_ptr<FontInfo>>;
    static ImageTable& SharedImages();
    static unsigned& Generation();
    static FontTable& SharedFonts();
    std::unique_ptr<FontInfo> MakeFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) const;
    // `shared` as this window draws it: itself when made at this DPI, else
    // this window's copy made at it (windows on screens of different DPI
    // share one table).
    const FontInfo* AtOwnDpi(const std::wstring& key, const FontInfo& shared) const;

    ImageTable images_;
    FontTable fonts_;
    mutable FontTable sharedCopies_;
    std::unique_ptr<FontInfo> defaultFont_;
    bool useShared_ = false;
    int dpi_ = kBaseDpi;
    HDC paintDC_ = nullptr;
};

}  // namespace SkinUI
