/*
 * Keeps decoded skin images and GDI fonts in per-window tables and in one process-wide table of
 * each. Lookups try the window's own table before the shared one. A process-wide counter advances
 * when entries are freed or replaced, so drawing code can tell that pointers it kept may no longer
 * be current. Images may be swapped for "@1.5x"/"@2x" files matched to the window's DPI. Fonts are
 * built from the stock GUI font with heights scaled to that DPI and rebuilt by SetDpi; a shared
 * font made at another DPI is drawn through a per-window copy cached in sharedCopies_.
 */
#include "toolkit/draw/UIResources.h"

#include "toolkit/draw/SkinStore.h"
#include "utility/text.h"

#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>

namespace SkinUI {

namespace {
// The artwork beside "name.png" for denser screens: "name@1.5x.png" drawn
// for 144 DPI, "name@2x.png" for 192.
struct Variant {
    const wchar_t* suffix;
    int dpi;
};
constexpr Variant kVariants[] = {{L"@1.5x", kBaseDpi * 3 / 2}, {L"@2x", kBaseDpi * 2}};

// The variant's file name; empty for a name without an extension.
std::wstring VariantName(const std::wstring& name, const Variant& variant) {
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(0, dot) + variant.suffix + name.substr(dot);
}
}  // namespace

// Function-local statics: one table per process, built on first use and reached by every
// CUIResources.
CUIResources::ImageTable& CUIResources::SharedImages() {
    static ImageTable table;
    return table;
}

CUIResources::FontTable& CUIResources::SharedFonts() {
    static FontTable table;
    return table;
}

void CUIResources::RemoveSharedResources() {
    // The counter moves only when something was actually there to free, so clearing empty tables
    // does not send holders to look their entries up again.
    if (!SharedImages().empty() || !SharedFonts().empty()) ++Generation();
    SharedImages().clear();
    SharedFonts().clear();
}

unsigned& CUIResources::Generation() {
    static unsigned generation = 0;
    return generation;
}

unsigned CUIResources::ResourceGeneration() { return Generation(); }

CUIResources::~CUIResources() {
    // Only entries this window owns go with it; the shared tables outlive it.
    if (!images_.empty() || !fonts_.empty() || defaultFont_) ++Generation();
}

void CUIResources::RemoveImage(const wchar_t* name) {
    if (name == nullptr) return;
    // Its variants go with it: they are the same picture.
    bool removed = images_.erase(name) != 0;
    // erase runs before the ||, so each variant is erased even after an earlier hit. This also
    // drops the null placeholders GetImageForDpi leaves, so the variants are searched for again.
    for (const Variant& variant : kVariants) removed = images_.erase(VariantName(name, variant)) != 0 || removed;
    if (removed) ++Generation();
}

ImageInfo* CUIResources::AddImage(const wchar_t* name, const wchar_t* type, DWORD mask, bool hsl, bool shared) {
    if (name == nullptr || name[0] == 0) return nullptr;
    const wchar_t* source = name;
    // wcstol reads the leading digits, so "131" becomes resource id 131 and "12abc" id 12, kept to
    // 16 bits; the table key stays the name text.
    if (type != nullptr && name[0] >= L'0' && name[0] <= L'9')
        source = MAKEINTRESOURCEW(std::wcstol(name, nullptr, 10) & 0xFFFF);
    ImagePtr image = LoadSkinImage(source, type, mask);
    if (!image) return nullptr;
    image->hsl = hsl;
    image->resType = type != nullptr && !IS_INTRESOURCE(type) ? type : L"";
    image->mask = mask;
    if (type == nullptr) image->file = name;
    if (hsl) {
        // The unadjusted pixels, for a global hue/saturation/lightness
        // adjustment; no skin of this program turns one on.
        std::size_t bytes = static_cast<std::size_t>(image->width) * image->height * 4;
        // Four bytes per pixel: a 10x20 image copies 800 bytes.
        image->original.reset(new BYTE[bytes]);
        std::memcpy(image->original.get(), image->bits, bytes);
    }
    // useShared_ sends every addition from this window to the process-wide table, whatever
    // `shared` says.
    ImageTable& table = shared || useShared_ ? SharedImages() : images_;
    ImagePtr& slot = table[name];
    // Assigning over the slot frees the old image, so holders of its pointer must look again.
    if (slot) ++Generation();
    slot = std::move(image);
    return slot.get();
}

ImageInfo* CUIResources::GetImage(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    auto it = images_.find(name);
    if (it != images_.end()) return it->second.get();
    it = SharedImages().find(name);
    return it != SharedImages().end() ? it->second.get() : nullptr;
}

ImageInfo* CUIResources::GetImageEx(const wchar_t* name, const wchar_t* type, DWORD mask, bool hsl) {
    if (ImageInfo* found = GetImage(name)) return found;
    AddImage(name, type, mask, hsl, false);
    // Looked up again rather than taking AddImage's result, so the answer follows the usual order:
    // this window's table before the shared one.
    return GetImage(name);
}

ImageInfo* CUIResources::GetImageForDpi(const wchar_t* name, const wchar_t* type, DWORD mask, bool hsl) {
    if (dpi_ <= kBaseDpi || type != nullptr || name == nullptr) return GetImageEx(name, type, mask, hsl);
    // In the order of preference: those drawn for at least this DPI from the
    // smallest up, then the others from the largest down. Only the first the
    // skin has is decoded.
    const Variant* order[std::size(kVariants)];
    // Each variant meets exactly one of the two tests below, so order ends full. At 120 DPI it is
    // @1.5x then @2x; at 168 it is @2x then @1.5x; at 240 it is @2x then @1.5x.
    std::size_t count = 0;
    for (const Variant& variant : kVariants) {
        if (variant.dpi >= dpi_) order[count++] = &variant;
    }
    for (std::size_t i = std::size(kVariants); i-- > 0;) {
        if (kVariants[i].dpi < dpi_) order[count++] = &kVariants[i];
    }
    for (const Variant* variant : order) {
        const std::wstring file = VariantName(name, *variant);
        if (file.empty()) break;
        // A variant the skin lacks stays in the table as null, so it is
        // looked for once.
        auto known = images_.find(file);
        // A known entry, even a null placeholder, is taken as is; otherwise the shared table is
        // tried before the disk.
        ImageInfo* image = known != images_.end() ? known->second.get() : GetImage(file.c_str());
        if (image == nullptr && known == images_.end()) image = AddImage(file.c_str(), nullptr, mask, hsl, false);
        if (image == nullptr) {
            images_[file];
            continue;
        }
        // Records the DPI the picture was drawn for, 144 or 192, rather than the base.
        image->dpi = variant->dpi;
        return image;
    }
    return GetImageEx(name, type, mask, hsl);
}

std::unique_ptr<FontInfo> CUIResources::MakeFont(const wchar_t* face, int size, bool bold, bool underline,
                                                 bool italic) const {
    LOGFONTW lf = {};
    // Starts from the stock GUI font's settings, so the weight, and the face when none is given,
    // come from it.
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    if (!GetSkinStore().fontFace.empty()) face = GetSkinStore().fontFace.c_str();
    if (face != nullptr) {
        // A face longer than LF_FACESIZE - 1 characters is cut short and terminated.
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE);
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    lf.lfCharSet = DEFAULT_CHARSET;
    // A negative lfHeight selects by character height rather than cell height; the skin size is
    // scaled to this window's DPI first.
    lf.lfHeight = -Scale(size);
    if (bold) lf.lfWeight += FW_BOLD;
    if (underline) lf.lfUnderline = TRUE;
    if (italic) lf.lfItalic = TRUE;
    auto info = std::make_unique<FontInfo>();
    info->font.reset(CreateFontIndirectW(&lf));
    if (!info->font) return nullptr;
    // Keeps the face GDI was actually asked for, after the skin override or stock default, so
    // remaking the font asks for the same one.
    info->face = lf.lfFaceName;
    info->size = size;
    info->bold = bold;
    info->underline = underline;
    info->italic = italic;
    info->dpi = dpi_;
    if (paintDC_ != nullptr) {
        utility::SelectGuard select(paintDC_, info->font.get());
        GetTextMetricsW(paintDC_, &info->metrics);
    }
    return info;
}

HFONT CUIResources::AddFont(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic,
                            bool shared) {
    std::unique_ptr<FontInfo> info = MakeFont(face, size, bold, underline, italic);
    if (!info) return nullptr;
    FontTable& table = shared || useShared_ ? SharedFonts() : fonts_;
    // Keyed by the id's decimal text, so id 3 is stored as "3". A failed MakeFont above leaves any
    // earlier font of that id in place.
    std::unique_ptr<FontInfo>& slot = table[utility::text::decimal(id)];
    slot = std::move(info);
    ++Generation();
    return slot->font.get();
}

const FontInfo* CUIResources::GetFontInfo(int id) const {
    // Negative ids skip both tables and give the default font, which is null when none was set;
    // GetFont then falls back to the stock GUI font.
    if (id >= 0) {
        std::wstring key = utility::text::decimal(id);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second.get();
        it = SharedFonts().find(key);
        // Goes through AtOwnDpi because the shared font may have been made by a window at another
        // DPI.
        if (it != SharedFonts().end()) return AtOwnDpi(key, *it->second);
    }
    return defaultFont_.get();
}

const FontInfo* CUIResources::AtOwnDpi(const std::wstring& key, const FontInfo& shared) const {
    if (shared.dpi == dpi_) return &shared;
    std::unique_ptr<FontInfo>& copy = sharedCopies_[key];
    // The copy is remade when this window's DPI changed or the shared font under this id was
    // replaced with different settings.
    const bool current = copy && copy->dpi == dpi_ && copy->face == shared.face && copy->size == shared.size &&
                         copy->bold == shared.bold && copy->underline == shared.underline &&
                         copy->italic == shared.italic;
    if (!current) {
        std::unique_ptr<FontInfo> made =
            MakeFont(shared.face.c_str(), shared.size, shared.bold, shared.underline, shared.italic);
        // If no copy can be made, the shared font is drawn at its own DPI rather than not at all.
        if (!made) return &shared;
        copy = std::move(made);
    }
    return copy.get();
}

HFONT CUIResources::GetFont(int id) const {
    const FontInfo* info = GetFontInfo(id);
    return info ? info->font.get() : GetDefaultFont();
}

void CUIResources::SetDefaultFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    if (std::unique_ptr<FontInfo> info = MakeFont(face, size, bold, underline, italic)) {
        defaultFont_ = std::move(info);
        ++Generation();
    }
}

void CUIResources::SetDpi(int dpi) {
    if (dpi == dpi_) return;
    dpi_ = dpi;
    auto remake = [this](std::unique_ptr<FontInfo>& font) {
        // A font that cannot be remade keeps its old handle and DPI.
        if (!font) return;
        if (std::unique_ptr<FontInfo> made = MakeFont(font->face.c_str(), font->size, font->bold, font->underline,
                                                      font->italic))
            font = std::move(made);
    };
    for (auto& entry : fonts_) remake(entry.second);
    // Copies of shared fonts are dropped and rebuilt on demand by AtOwnDpi at the new DPI; the
    // shared tables themselves are untouched.
    sharedCopies_.clear();
    remake(defaultFont_);
    ++Generation();
}

HFONT CUIResources::GetDefaultFont() const {
    return defaultFont_ ? defaultFont_->font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace SkinUI
