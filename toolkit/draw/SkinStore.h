#pragma once
// Process-wide skin state: the module handles, the skin folder on disk and
// the skin package unpacked from the executable's "ZIPRES" resource, plus
// the image decoder. Everything here runs on the UI thread, except the
// start-up worker, which ends before the package or skin folder changes;
// the package and the language table are written only during start-up, and
// read only once the worker has filled them.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "utility/unique_any.h"

namespace SkinUI {

struct SkinStore {
    HINSTANCE instance = nullptr;
    HINSTANCE resourceModule = nullptr;  // null: the instance
    DWORD osMajorVersion = 0;
    std::wstring resourcePath;  // ends in "\" or "/", or empty
    std::wstring currentLanguage;
    std::map<std::wstring, std::vector<BYTE>> package;  // "/" between folders
    std::map<std::wstring, std::wstring> languageTexts;
    // When set, every font is made with this face instead of the one a
    // layout or window names: for a language the skin's own face lacks.
    std::wstring fontFace;
    // Right-to-left reading and mirrored layouts (toolkit/draw/Mirror.h).
    bool rightToLeft = false;
};

SkinStore& GetSkinStore();

void SetInstance(HINSTANCE instance);
HINSTANCE GetInstance();
void SetResourceModule(HINSTANCE module);
HINSTANCE GetResourceModule();
// Folder of the module with a trailing "\".
std::wstring GetInstancePath();
void SetResourcePath(const std::wstring& folder);

// Result codes of unpacking: 0 success, 1000 and up for the archive
// reader's failures.
int MapArchiveStatus(int sdkStatus);

using PackageSink = std::function<void(const std::wstring& name, const BYTE* bytes, std::size_t size)>;
// Decodes a 7z archive held in memory and hands every non-empty file, in
// archive order, to `sink`; stops at the first failure. Returns the mapped
// status.
int UnpackSkinArchive(const BYTE* archive, std::size_t size, const PackageSink& sink);

// Unpacks the "ZIPRES" resource `id` into the package, then loads the
// language table named `languageTable`. Returns the mapped status (the
// installer ignores it: whatever was delivered stays).
int LoadSkinPackage(UINT id, const wchar_t* languageTable);
// The same on a worker thread, which then decodes the skin files `images`
// (those the first window shows, each over a control of its own size) and
// makes the copies a window at `dpi` shows of them, so that all of it
// overlaps the caller's own start-up, the first window's creation included;
// LoadSkinImage takes them over. The package's readers (LoadResourceFile and
// the language table's functions) wait until it is in place.
void LoadSkinPackageInBackground(UINT id, const wchar_t* languageTable, std::vector<std::wstring> images,
                                 int dpi = 96);
// Returns once the package a background load fills is in place (at once
// without one, and on the worker itself).
void WaitSkinPackage();
// Frees what the worker decoded and no load took: a picture replaced before
// the first frame would otherwise be held until the process ends.
void DropPrefetchedImages();

// A skin file: a loose file (absolute, or under the resource path) when it
// has content, else the packaged one ("\" read as "/", exact case). Null and
// `size` 0 when neither exists. The caller owns the copy.
std::unique_ptr<BYTE[]> LoadResourceFile(const wchar_t* name, DWORD& size);

struct ImageInfo {
    utility::UniqueHBitmap bitmap;  // 32-bit top-down DIB section; null while let go
    BYTE* bits = nullptr;           // its pixels, pre-multiplied BGRA
    std::unique_ptr<BYTE[]> original;  // unadjusted pixels, only with the HSL flag
    int width = 0;
    int height = 0;
    bool alpha = false;  // some pixel is not fully opaque
    bool hsl = false;
    // The DPI the artwork is drawn for: 96 for "name.png", 144 for its
    // "name@1.5x.png" variant, 192 for "name@2x.png".
    int dpi = 96;
    std::wstring resType;
    DWORD mask = 0;
    // The skin file it was decoded from: pixels let go once only a scaled
    // copy of them shows are decoded again from it when needed.
    std::wstring file;
    bool keepPixels = false;
    // Copies of pieces of this image scaled to a size they were drawn at:
    // stretching is the dearest part of a paint, and a window draws the
    // same pieces at the same sizes frame after frame. A few per image.
    struct ScaledPiece {
        RECT source;
        SIZE size;
        bool blended;  // scaled the way AlphaBlend samples, else halftone
        bool averaged;  // area-averaged instead, for artwork drawn at another DPI
        // which AlphaBlend routine made it (the system's or the toolkit's own)
        BOOL(WINAPI* blender)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
        utility::UniqueHBitmap bitmap;
        const DWORD* bits;
    };
    std::vector<ScaledPiece> scaled;
};
using ImagePtr = std::unique_ptr<ImageInfo>;

// The whole image's pixels at `size`: its own, or a scaled copy a draw
// kept; null when there is neither. Valid until the image or its scaled
// copies change (look it up again to check).
const DWORD* ImagePixelsAt(const ImageInfo& image, SIZE size);

// Frees the image's pixels and scaled copies when they can be decoded
// again from its skin file, which the next draw needing them does.
void ReleaseImagePixels(ImageInfo& image);

constexpr const wchar_t kColorImageType[] = L"*COLOR*";

// A 32-bit top-down DIB section of the given size; `bits` receives its pixels.
utility::UniqueHBitmap CreateDib32(int width, int height, void** bits);

// Decodes PNG, JPEG, BMP or GIF bytes into a DIB section; pixels equal to
// `mask` (as BGRA values) become transparent. Null when undecodable.
ImagePtr DecodeSkinImage(const BYTE* bytes, std::size_t size, DWORD mask);
// `name` may be a MAKEINTRESOURCE id when `type` names a resource type.
// A prefetched skin file of that name without a mask is handed over instead.
ImagePtr LoadSkinImage(const wchar_t* name, const wchar_t* type, DWORD mask);

}  // namespace SkinUI
