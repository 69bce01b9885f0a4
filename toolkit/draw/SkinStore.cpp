/*
 * Keeps the process-wide skin state and turns skin files into decoded images. A skin package, a 7z
 * archive held in a "ZIPRES" resource, is unpacked in memory into the store's package map, either
 * on the calling thread or on a start-up worker that then also decodes a list of images and their
 * scaled copies. Readers of the package go through WaitSkinPackage first, and SetResourcePath, the
 * package loaders and DropPrefetchedImages join the worker before changing what it reads or
 * writes. A skin file is looked up as a loose file (absolute or under the resource path) before
 * the package, decoded by stb_image into a private per-decode heap, then converted into a
 * pre-multiplied BGRA DIB section. LoadSkinImage hands a prefetched image over once, and otherwise
 * reads and decodes.
 */
#include "toolkit/draw/SkinStore.h"

#include <process.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/draw/DpiScale.h"
#include "toolkit/draw/ImageScaling.h"
#include "toolkit/draw/ImageString.h"
#include "toolkit/draw/Language.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/windows_version.h"

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

namespace {
// The heap the decoder allocates from on this thread, one per picture and
// destroyed after it: its working buffers (a progressive JPEG keeps every
// coefficient of the picture) would otherwise stay committed in the
// process heap for good once freed.
thread_local HANDLE t_decodeHeap = nullptr;
// Valid only while DecodeSkinImage has set t_decodeHeap; all of stb_image's allocations come
// through these three functions.
void* DecodeAlloc(std::size_t size) { return ::HeapAlloc(t_decodeHeap, 0, size); }
void* DecodeRealloc(void* block, std::size_t size) {
    // A null block must act as a fresh allocation, as realloc does; HeapReAlloc does not accept
    // null, hence the branch.
    return block ? ::HeapReAlloc(t_decodeHeap, 0, block, size) : DecodeAlloc(size);
}
void DecodeFree(void* block) {
    // Freeing null is a no-op, matching free.
    if (block) ::HeapFree(t_decodeHeap, 0, block);
}
}  // namespace

// These must be defined before the implementation include below so the decoder picks them up.
#define STBI_MALLOC(size) DecodeAlloc(size)
#define STBI_REALLOC(block, size) DecodeRealloc(block, size)
#define STBI_FREE(block) DecodeFree(block)
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
// Skin images are small; a header claiming more is damaged or hostile.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace SkinUI {

namespace {
constexpr DWORD kMaxLanguageTableBytes = 4194304;
// A damaged header can claim any size; nothing in a skin comes near this.
constexpr UInt64 kMaxUnpackedFolder = 256u * 1024 * 1024;

// Reads the file in a single ReadFile. Null with `size` 0 when the file is missing, empty, longer
// than 0x7FFFFFFF bytes, cannot be allocated, or reads short; `size` is set only on success.
std::unique_ptr<BYTE[]> ReadWholeFile(const std::wstring& path, DWORD& size) {
    size = 0;
    utility::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    LARGE_INTEGER length = {};
    if (!GetFileSizeEx(file.get(), &length) || length.QuadPart <= 0 || length.QuadPart > 0x7FFFFFFF)
        return nullptr;
    DWORD total = static_cast<DWORD>(length.QuadPart);
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[total]);
    DWORD read = 0;
    if (!bytes || !ReadFile(file.get(), bytes.get(), total, &read, nullptr) || read != total) return nullptr;
    size = total;
    return bytes;
}

// The 7z reader's input: the archive bytes in memory.
struct MemoryInStream {
    // Must stay the first member: the reader passes back a pointer to it, and the callbacks cast
    // that pointer to the whole struct.
    ISeekInStream vt;
    const BYTE* data;
    std::size_t size;
    std::size_t pos;
};

// Clamps the request to what is left, and returns SZ_OK with zero bytes at or past the end.
// Example: size 100, pos 90, a 32-byte request copies 10 and leaves pos at 100.
SRes MemoryRead(ISeekInStreamPtr p, void* buf, size_t* size) {
    auto* s = reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(p));
    std::size_t left = s->pos < s->size ? s->size - s->pos : 0;
    if (*size > left) *size = left;
    if (*size != 0) std::memcpy(buf, s->data + s->pos, *size);
    s->pos += *size;
    return SZ_OK;
}

// Seeking past the end is allowed (later reads return nothing); only a negative target fails.
// Example: SZ_SEEK_END with *pos -32 on 100 bytes gives 68.
SRes MemorySeek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
    auto* s = reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(p));
    Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? static_cast<Int64>(s->pos)
                                                                    : static_cast<Int64>(s->size);
    Int64 target = base + *pos;
    if (target < 0) return SZ_ERROR_READ;
    s->pos = static_cast<std::size_t>(target);
    *pos = target;
    return SZ_OK;
}

// A zero-byte request yields null; kPlainAlloc serves as both the main and the temporary allocator
// below.
void* PlainAlloc(ISzAllocPtr, size_t size) { return size == 0 ? nullptr : std::malloc(size); }
void PlainFree(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kPlainAlloc = {PlainAlloc, PlainFree};

// The skin package unpacked and images decoded on a worker thread while
// the program starts; each image is handed over once to the first load of
// its name.
struct BackgroundLoad {
    UINT packageId = 0;
    std::wstring languageTable;
    utility::UniqueHandle packageReady;  // set once the package is in place
    std::atomic<bool> packageDone{false};  // the same, without a wait
    // Parallel to `images`: images[i] is the decode of names[i], null until the worker fills it or
    // when its decode failed.
    std::vector<std::wstring> names;
    std::vector<ImagePtr> images;
    int dpi = kBaseDpi;  // the first window's, which the images' copies are made for
    // Null when no worker runs or it has been joined.
    utility::UniqueHandle thread;
    ~BackgroundLoad() { Join(); }
    // The worker reads the package and the skin folder: it ends before
    // either changes, and before its images are handed over.
    void Join() {
        // Resetting the handle makes a second Join return at once.
        if (thread) ::WaitForSingleObject(thread.get(), INFINITE);
        thread.reset();
    }
};

// A function-local static, so its destructor joins a still-running worker at exit.
BackgroundLoad& GetBackgroundLoad() {
    static BackgroundLoad load;
    return load;
}

// Defined further down; the worker and the public loaders share them.
ImagePtr ReadSkinImage(const wchar_t* name, const wchar_t* type, DWORD mask);
int UnpackSkinPackage(UINT id, const wchar_t* languageTable);

// Set on the worker: it fills the package and reads it, without waiting for itself.
thread_local bool t_isSkinWorker = false;

// Order matters: the flag is set first, because the language table's readers wait on the package
// and the worker would otherwise wait for itself. packageDone is stored with release before the
// event is set, so a reader that sees either also sees the filled map. Images decode only after
// that, each with the whole-image copy for `dpi`.
unsigned __stdcall BackgroundLoadThread(void* context) {
    auto& load = *static_cast<BackgroundLoad*>(context);
    t_isSkinWorker = true;
    UnpackSkinPackage(load.packageId, load.languageTable.empty() ? nullptr : load.languageTable.c_str());
    load.packageDone.store(true, std::memory_order_release);
    ::SetEvent(load.packageReady.get());
    // `images` is written here without a lock; other threads read it only after Join.
    for (std::size_t i = 0; i < load.names.size(); ++i) {
        load.images[i] = ReadSkinImage(load.names[i].c_str(), nullptr, 0);
        if (ImageInfo* image = load.images[i].get())
            PrepareWholeCopy(*image, ScaleBy(SIZE{image->width, image->height}, load.dpi), load.dpi);
    }
    return 0;
}

// Exact-name linear search. On a match the whole worker is joined, then both entries are erased so
// each image is handed over once. A second request, or an image whose decode failed, yields null
// and the caller decodes again.
ImagePtr TakePrefetched(const wchar_t* name) {
    BackgroundLoad& load = GetBackgroundLoad();
    // A name that is not in the list never waits for the worker.
    if (load.names.empty()) return nullptr;
    for (std::size_t i = 0; i < load.names.size(); ++i) {
        if (load.names[i] != name) continue;
        // Waiting is never slower than decoding again: the worker is
        // already that far.
        load.Join();
        ImagePtr image = std::move(load.images[i]);
        load.names.erase(load.names.begin() + static_cast<std::ptrdiff_t>(i));
        load.images.erase(load.images.begin() + static_cast<std::ptrdiff_t>(i));
        return image;
    }
    return nullptr;
}
}  // namespace

SkinStore& GetSkinStore() {
    static SkinStore store;
    return store;
}

// Also records the OS major version and loads colors.ini from the module's folder, which needs the
// instance set just above.
void SetInstance(HINSTANCE instance) {
    SkinStore& store = GetSkinStore();
    store.instance = instance;
    store.osMajorVersion = utility::windows_version::reported().major;
    LoadColorTable(GetInstancePath() + L"colors.ini");
}

HINSTANCE GetInstance() { return GetSkinStore().instance; }
void SetResourceModule(HINSTANCE module) { GetSkinStore().resourceModule = module; }
HINSTANCE GetResourceModule() {
    SkinStore& store = GetSkinStore();
    // With no resource module set, resources come from the instance.
    return store.resourceModule ? store.resourceModule : store.instance;
}

// The module path up to and including its last backslash; empty when the path has none.
std::wstring GetInstancePath() {
    std::wstring folder = utility::ufile::getModulePath(GetSkinStore().instance);
    std::size_t slash = folder.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// Joins first because the worker reads the skin folder. The existence check strips trailing
// separators, but the stored path keeps the caller's form plus a "\" when it had none. Example:
// "C:\skin\" is checked as "C:\skin" and stored as "C:\skin\". A missing or empty folder clears
// the path, so later loads use only the package.
void SetResourcePath(const std::wstring& folder) {
    GetBackgroundLoad().Join();
    SkinStore& store = GetSkinStore();
    std::wstring path = folder;
    // FindFirstFileW does not accept a trailing separator on a folder.
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    WIN32_FIND_DATAW data;
    HANDLE find = path.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        store.resourcePath.clear();
        return;
    }
    FindClose(find);
    store.resourcePath = folder;
    if (store.resourcePath.back() != L'\\' && store.resourcePath.back() != L'/') store.resourcePath += L'\\';
}

// Codes 1 to 12 go through the table, which is not in order: 3 gives 1005, 4 gives 1003 and 5
// gives 1004. Anything unlisted gives 1000.
int MapArchiveStatus(int sdkStatus) {
    static const int kCodes[] = {1001, 1002, 1005, 1003, 1004, 1006, 1007, 1008, 1009, 1010, 1011, 1012};
    if (sdkStatus == SZ_OK) return 0;
    if (sdkStatus >= 1 && sdkStatus <= 12) return kCodes[sdkStatus - 1];
    if (sdkStatus == SZ_ERROR_ARCHIVE) return 1013;
    if (sdkStatus == SZ_ERROR_NO_ARCHIVE) return 1014;
    return 1000;
}

int UnpackSkinArchive(const BYTE* archive, std::size_t size, const PackageSink& sink) {
    // A static local, so the CRC table is built once even if the worker and the UI thread both get
    // here.
    static const bool crcReady = (CrcGenerateTable(), true);
    (void)crcReady;
    // A null archive is read as empty, so opening it fails instead of reading through null.
    MemoryInStream input = {{MemoryRead, MemorySeek}, archive, archive ? size : 0, 0};
    CLookToRead2 look = {};
    LookToRead2_CreateVTable(&look, False);
    constexpr std::size_t kLookSize = 1 << 16;
    std::unique_ptr<Byte[]> lookBuffer(new Byte[kLookSize]);
    look.buf = lookBuffer.get();
    look.bufSize = kLookSize;
    look.realStream = &input.vt;
    LookToRead2_INIT(&look);

    CSzArEx db;
    SzArEx_Init(&db);
    SRes res = SzArEx_Open(&db, &look.vt, &kPlainAlloc, &kPlainAlloc);
    // 0xFFFFFFFF means no folder has been decoded yet. SzArEx_Extract keeps outBuffer while
    // consecutive files share a folder, so each folder is decompressed once.
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* outBuffer = nullptr;
    size_t outBufferSize = 0;
    std::vector<UInt16> name;
    // Stops at the first failure; files already handed to the sink stay delivered.
    for (UInt32 i = 0; res == SZ_OK && i < db.NumFiles; ++i) {
        // Directories and empty files are skipped, so the sink never receives zero bytes.
        if (SzArEx_IsDir(&db, i) || SzArEx_GetFileSize(&db, i) == 0) continue;
        UInt32 folder = db.FileToFolder[i];
        // The unpacked size of a folder is what the reader allocates.
        if (folder != blockIndex && SzAr_GetFolderUnpackSize(&db.db, folder) > kMaxUnpackedFolder) {
            res = SZ_ERROR_MEM;
            break;
        }
        size_t offset = 0, processed = 0;
        res = SzArEx_Extract(&db, &look.vt, i, &blockIndex, &outBuffer, &outBufferSize, &offset, &processed,
                             &kPlainAlloc, &kPlainAlloc);
        if (res != SZ_OK) break;
        // The length includes the terminator, which is popped below. UTF-16 units are copied
        // one-to-one into wchar_t.
        size_t length = SzArEx_GetFileNameUtf16(&db, i, nullptr);
        name.assign(length, 0);
        SzArEx_GetFileNameUtf16(&db, i, name.data());
        std::wstring path(name.begin(), name.end());
        if (!path.empty() && path.back() == 0) path.pop_back();
        // Keys use "/" so they match LoadResourceFile's converted lookups.
        for (wchar_t& c : path) {
            if (c == L'\\') c = L'/';
        }
        // The bytes are valid only during the call, since outBuffer is reused for the next folder;
        // the sink must copy them.
        sink(path, outBuffer + offset, processed);
    }
    // Allocated through kPlainAlloc by the reader, so freed the same way.
    PlainFree(nullptr, outBuffer);
    SzArEx_Free(&db, &kPlainAlloc);
    int status = MapArchiveStatus(res);
    if (status != 0) writeLog("SkinUI::UnpackSkinArchive", __LINE__, L"unpack failed: %d (%d)", status, res);
    return status;
}

// Joins first so no worker is writing the package at the same time.
int LoadSkinPackage(UINT id, const wchar_t* languageTable) {
    GetBackgroundLoad().Join();
    return UnpackSkinPackage(id, languageTable);
}

// Joins any earlier worker, then resets its state; packageDone is cleared before the thread can
// start.
void LoadSkinPackageInBackground(UINT id, const wchar_t* languageTable, std::vector<std::wstring> images,
                                 int dpi) {
    BackgroundLoad& load = GetBackgroundLoad();
    load.Join();
    load.packageId = id;
    load.languageTable = languageTable ? languageTable : L"";
    load.images.clear();
    load.images.resize(images.size());
    load.names = std::move(images);
    load.dpi = dpi;
    load.packageDone.store(false, std::memory_order_relaxed);
    // Manual reset, so every waiter passes once it is set and stays set.
    load.packageReady.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (load.packageReady) {
        load.thread.reset(
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &BackgroundLoadThread, &load, 0, nullptr)));
    }
    // Without an event or a thread, the package is unpacked synchronously and the name list
    // dropped. With the event reset, WaitSkinPackage returns at once, and images decode on demand.
    if (!load.thread) {
        // Then here and now; the images decode as they are loaded.
        writeLog("SkinUI::LoadSkinPackageInBackground", __LINE__, L"no worker thread: %lu", GetLastError());
        load.packageReady.reset();
        load.names.clear();
        load.images.clear();
        UnpackSkinPackage(id, languageTable);
    }
}

void DropPrefetchedImages() {
    BackgroundLoad& load = GetBackgroundLoad();
    load.Join();
    load.names.clear();
    load.images.clear();
}

// Returns at once on the worker, with no background load (no event), or once packageDone is seen.
// The acquire pairs with the worker's release store.
void WaitSkinPackage() {
    BackgroundLoad& load = GetBackgroundLoad();
    if (t_isSkinWorker || !load.packageReady || load.packageDone.load(std::memory_order_acquire)) return;
    ::WaitForSingleObject(load.packageReady.get(), INFINITE);
}

namespace {
// Each archive file replaces any bytes already stored under the same key. The language table is
// loaded even when the resource is missing or unpacking failed; a missing resource gives 1000.
int UnpackSkinPackage(UINT id, const wchar_t* languageTable) {
    HMODULE module = GetResourceModule();
    int status = 1000;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"ZIPRES");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    DWORD size = found ? SizeofResource(module, found) : 0;
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (bytes == nullptr || size == 0) {
        writeLog("SkinUI::LoadSkinPackage", __LINE__, L"no skin package %u, error %lu", id, GetLastError());
    } else {
        SkinStore& store = GetSkinStore();
        status = UnpackSkinArchive(bytes, size, [&store](const std::wstring& name, const BYTE* data, std::size_t n) {
            store.package[name].assign(data, data + n);
        });
    }
    if (languageTable != nullptr) LoadLanguageTable(languageTable);
    return status;
}
}  // namespace

// A loose file wins only when it reads with content; otherwise the package entry is copied so the
// caller owns it. Example: "img\btn.png" with resource path "D:\skin\" tries
// "D:\skin\img\btn.png", then package key "img/btn.png".
std::unique_ptr<BYTE[]> LoadResourceFile(const wchar_t* name, DWORD& size) {
    size = 0;
    if (name == nullptr || name[0] == 0) return nullptr;
    WaitSkinPackage();
    const SkinStore& store = GetSkinStore();
    // Only a drive-letter path counts as absolute; anything else, UNC paths included, is taken
    // relative to the resource path. name[1] is at worst the terminator, since name[0] is not 0.
    bool absolute = name[1] == L':';
    std::unique_ptr<BYTE[]> bytes;
    if (absolute) bytes = ReadWholeFile(name, size);
    else if (!store.resourcePath.empty()) bytes = ReadWholeFile(store.resourcePath + name, size);
    if (bytes) return bytes;

    std::wstring key(name);
    for (wchar_t& c : key) {
        if (c == L'\\') c = L'/';
    }
    auto it = store.package.find(key);
    if (it == store.package.end() || it->second.empty()) return nullptr;
    bytes.reset(new BYTE[it->second.size()]);
    std::memcpy(bytes.get(), it->second.data(), it->second.size());
    size = static_cast<DWORD>(it->second.size());
    return bytes;
}

// The negative height makes the DIB top-down; no DC is needed with DIB_RGB_COLORS.
utility::UniqueHBitmap CreateDib32(int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height * 4;
    return utility::UniqueHBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

namespace {
// A top-down 32-bit DIB section holding `rgba` pre-multiplied as BGRA;
// pixels equal to `mask` afterwards become transparent.
ImagePtr MakeImage(int width, int height, const BYTE* rgba, DWORD mask) {
    auto image = std::make_unique<ImageInfo>();
    void* bits = nullptr;
    image->bitmap = CreateDib32(width, height, &bits);
    if (!image->bitmap || bits == nullptr) {
        writeLog("SkinUI::MakeImage", __LINE__, L"CreateDIBSection %dx%d failed: %lu", width, height,
                 GetLastError());
        return nullptr;
    }
    image->bits = static_cast<BYTE*>(bits);
    image->width = width;
    image->height = height;
    image->mask = mask;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    DWORD* out = static_cast<DWORD*>(bits);
    // Colour channels are pre-multiplied with integer division. Example: r 200, a 128 gives
    // 200*128/255 = 100. The mask is compared after pre-multiplying, against the packed BGRA
    // value, so a matching pixel becomes 0 and the image counts as having alpha.
    for (std::size_t i = 0; i < pixels; ++i) {
        const BYTE* p = rgba + i * 4;
        DWORD a = p[3], r = p[0], g = p[1], b = p[2];
        if (a != 255) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
            image->alpha = true;
        }
        DWORD bgra = (a << 24) | (r << 16) | (g << 8) | b;
        if (bgra == mask) {
            bgra = 0;
            image->alpha = true;
        }
        out[i] = bgra;
    }
    return image;
}
}  // namespace

// Scaled copies match only when they cover the whole image at exactly `size`; their blended and
// averaged flags are not checked.
const DWORD* ImagePixelsAt(const ImageInfo& image, SIZE size) {
    if (image.width == size.cx && image.height == size.cy) return reinterpret_cast<const DWORD*>(image.bits);
    const RECT whole = {0, 0, image.width, image.height};
    for (const ImageInfo::ScaledPiece& piece : image.scaled) {
        if (EqualRect(&piece.source, &whole) && piece.size.cx == size.cx && piece.size.cy == size.cy)
            return piece.bits;
    }
    return nullptr;
}

void ReleaseImagePixels(ImageInfo& image) {
    // Nothing is freed without a skin file to decode again from, or when HSL adjustment made the
    // pixels.
    if (image.file.empty() || image.hsl) return;
    image.scaled.clear();
    image.bitmap.reset();
    image.bits = nullptr;
}

// The 0x7FFFFFFF limit keeps the size within the int that stb_image takes.
ImagePtr DecodeSkinImage(const BYTE* bytes, std::size_t size, DWORD mask) {
    if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
    // No decoder memory outlives the heap; without one of its own the
    // process heap serves.
    utility::UniqueHeap heap(::HeapCreate(HEAP_NO_SERIALIZE, 0, 0));
    t_decodeHeap = heap ? heap.get() : ::GetProcessHeap();
    utility::ScopeExit unset([] { t_decodeHeap = nullptr; });
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes every format arrive as RGBA; `channels` gets the file's own
    // count and is not used.
    stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (rgba == nullptr) return nullptr;
    utility::ScopeExit freePixels([rgba] { stbi_image_free(rgba); });
    return MakeImage(width, height, rgba, mask);
}

ImagePtr LoadSkinImage(const wchar_t* name, const wchar_t* type, DWORD mask) {
    // Only plain skin-file names without a type or mask are taken from the prefetch, matching how
    // the worker decoded them.
    if (name != nullptr && type == nullptr && mask == 0 && !IS_INTRESOURCE(name)) {
        if (ImagePtr image = TakePrefetched(name)) return image;
    }
    return ReadSkinImage(name, type, mask);
}

namespace {
ImagePtr ReadSkinImage(const wchar_t* name, const wchar_t* type, DWORD mask) {
    if (name == nullptr) return nullptr;
    // For the colour type, `name` is a colour string made into a 1x1 image, with ARGB reordered to
    // the RGBA that MakeImage expects.
    if (type != nullptr && !IS_INTRESOURCE(type) && std::wcscmp(type, kColorImageType) == 0) {
        if (IS_INTRESOURCE(name)) return nullptr;
        DWORD argb = ParseColor(name);
        const BYTE rgba[4] = {BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb), BYTE(argb >> 24)};
        return MakeImage(1, 1, rgba, mask);
    }

    std::unique_ptr<BYTE[]> owned;
    const BYTE* bytes = nullptr;
    DWORD size = 0;
    if (type == nullptr) {
        // An id without a type is passed as null, so LoadResourceFile returns nothing and the id
        // yields null.
        owned = LoadResourceFile(IS_INTRESOURCE(name) ? nullptr : name, size);
        bytes = owned.get();
    } else {
        HMODULE module = GetResourceModule();
        HRSRC found = FindResourceW(module, name, type);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        size = found ? SizeofResource(module, found) : 0;
        bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    }
    // Resource bytes are not owned; only a file read here or above is freed with `owned`.
    if ((bytes == nullptr || size == 0) && !IS_INTRESOURCE(name)) {
        owned = ReadWholeFile(name, size);  // a plain path, relative to the current folder
        bytes = owned.get();
    }
    if (bytes == nullptr || size == 0) return nullptr;
    ImagePtr image = DecodeSkinImage(bytes, size, mask);
    if (!image) {
        // An integer id is logged as "#id" rather than read as a string.
        writeLog("SkinUI::LoadSkinImage", __LINE__, L"cannot decode image %s", IS_INTRESOURCE(name) ? L"#id" : name);
    }
    return image;
}

}  // namespace

}  // namespace SkinUI
