#pragma once
// Fixtures of the toolkit tests: canvases to draw into and read back, small
// images made in memory, and the archives built into the test executable.
#include <windows.h>

#include <vector>

#include "toolkit/draw/SkinStore.h"
#include "utility/unique_any.h"

namespace toolkit_test {

// The bytes of a "ZIPRES" resource of the test executable.
inline std::vector<BYTE> ZipResource(UINT id) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), L"ZIPRES");
    const BYTE* bytes = found ? static_cast<const BYTE*>(LockResource(LoadResource(self, found))) : nullptr;
    return bytes ? std::vector<BYTE>(bytes, bytes + SizeofResource(self, found)) : std::vector<BYTE>();
}

// A memory DC over a 32-bit top-down DIB whose pixels the test reads.
class Canvas {
public:
    explicit Canvas(int width, int height, DWORD background = 0xFFFFFFFF) : width_(width), height_(height) {
        void* bits = nullptr;
        bitmap_ = SkinUI::CreateDib32(width, height, &bits);
        bits_ = static_cast<DWORD*>(bits);
        dc_.reset(CreateCompatibleDC(nullptr));
        old_ = SelectObject(dc_.get(), bitmap_.get());
        for (int i = 0; i < width * height; ++i) bits_[i] = background;
    }
    ~Canvas() { SelectObject(dc_.get(), old_); }
    HDC dc() const { return dc_.get(); }
    RECT rect() const { return {0, 0, width_, height_}; }
    // 0xRRGGBB of a pixel.
    DWORD at(int x, int y) const {
        GdiFlush();
        return bits_[y * width_ + x] & 0xFFFFFF;
    }
    // 0xAARRGGBB of a pixel, pre-multiplied as drawn.
    DWORD raw(int x, int y) const {
        GdiFlush();
        return bits_[y * width_ + x];
    }
    bool same(const Canvas& other) const {
        GdiFlush();
        for (int i = 0; i < width_ * height_; ++i) {
            if ((bits_[i] & 0xFFFFFF) != (other.bits_[i] & 0xFFFFFF)) return false;
        }
        return true;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    utility::UniqueHBitmap bitmap_;
    utility::UniqueMemDC dc_;
    HGDIOBJ old_ = nullptr;
    DWORD* bits_ = nullptr;
};

// An opaque 24-bit BMP, colour by position.
template <typename F>
inline std::vector<BYTE> MakeBmp(int width, int height, F color) {
    int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> bmp(54 + stride * height, 0);
    auto put32 = [&](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<DWORD>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bmp[26] = 1;
    bmp[28] = 24;
    for (int y = 0; y < height; ++y) {
        BYTE* row = bmp.data() + 54 + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            DWORD c = color(x, y);
            row[x * 3] = static_cast<BYTE>(c);
            row[x * 3 + 1] = static_cast<BYTE>(c >> 8);
            row[x * 3 + 2] = static_cast<BYTE>(c >> 16);
        }
    }
    return bmp;
}

}  // namespace toolkit_test
