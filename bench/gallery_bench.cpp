// Lays out and paints the gallery window, `rounds` times each, and in the
// same run copies a bitmap of the window's size with a plain BitBlt: the
// floor any paint of that area costs. Prints all three and the ratio.
//   gallery_bench.exe <skin folder> [rounds]
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "toolkit/PaintOps.h"
#include "toolkit/SkinStore.h"
#include "tools/gallery/GalleryWindow.h"
#include "utility/unique_any.h"

namespace {

double microsecondsPerRound(int rounds, const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    work();  // warm: images decoded, fonts made
    ::QueryPerformanceCounter(&start);
    for (int i = 0; i < rounds; ++i) work();
    ::QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart) /
           rounds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gallery_bench <skin folder> [rounds]\n");
        return 2;
    }
    int rounds = argc > 2 ? _wtoi(argv[2]) : 200;
    if (rounds < 1) rounds = 1;
    ::OleInitialize(nullptr);
    SkinUI::SetInstance(::GetModuleHandleW(nullptr));
    SkinUI::SetResourcePath(argv[1]);
    auto* window = new gallery::GalleryWindow();
    if (!window->Open()) {
        std::fprintf(stderr, "cannot open the gallery window\n");
        return 1;
    }
    SkinUI::CUIManager& manager = window->GetManager();
    SIZE size = manager.GetClientSize();
    RECT all{0, 0, size.cx, size.cy};

    HDC screen = ::GetDC(nullptr);
    void* bits = nullptr;
    utility::UniqueHBitmap target(SkinUI::CreateDib32(size.cx, size.cy, &bits));
    utility::UniqueHBitmap source(SkinUI::CreateDib32(size.cx, size.cy, &bits));
    utility::UniqueMemDC targetDC(::CreateCompatibleDC(screen));
    utility::UniqueMemDC sourceDC(::CreateCompatibleDC(screen));
    ::ReleaseDC(nullptr, screen);
    utility::SelectGuard selectTarget(targetDC.get(), target.get());
    utility::SelectGuard selectSource(sourceDC.get(), source.get());

    int laidOut = 0;
    int controls = 0;
    manager.GetRoot()->ForEach([&](SkinUI::CControlUI*) { ++controls; });
    double layout = microsecondsPerRound(rounds, [&] {
        manager.NeedUpdate();
        if (manager.LayoutIfNeeded()) ++laidOut;
    });
    // What the layered window does each time it pushes a frame, without the push.
    double paint = microsecondsPerRound(rounds, [&] {
        manager.SetPaintDC(targetDC.get());
        const SkinUI::ImageAttr& back = manager.GetLayeredImageAttr();
        if (!back.Empty()) SkinUI::DrawImage(targetDC.get(), &manager, all, all, *back.Info());
        manager.PaintTree(targetDC.get(), all);
        manager.SetPaintDC(nullptr);
        ::GdiFlush();
    });
    double blit = microsecondsPerRound(rounds, [&] {
        ::BitBlt(targetDC.get(), 0, 0, size.cx, size.cy, sourceDC.get(), 0, 0, SRCCOPY);
        ::GdiFlush();
    });
    std::printf("gallery window %ldx%ld, %d rounds\n", size.cx, size.cy, rounds);
    std::printf("layout of the tree (%d controls, %d of %d rounds laid out): %9.1f us\n", controls, laidOut,
                rounds + 1, layout);
    std::printf("full paint (background + controls): %9.1f us\n", paint);
    std::printf("plain BitBlt of the same size:      %9.1f us\n", blit);
    std::printf("paint / BitBlt: %.1f\n", paint / blit);
    ::DestroyWindow(window->GetHWND());
    delete window;
    ::OleUninitialize();
    return 0;
}
