// Lays out and paints the gallery window, `rounds` times each, and in the
// same run copies a bitmap of the window's size with a plain BitBlt: the
// floor any paint of that area costs. Prints all three and the ratio.
//   gallery_bench.exe <skin folder> [rounds]
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "toolkit/controls/ControlDrawing.h"
#include "toolkit/draw/SkinStore.h"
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
    // What the layered window does each time it pushes a frame, without the
    // push: its background (composed once per size), then every control. The
    // first one also decodes the images and makes their scaled copies.
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    if (!manager.ComposeLayeredFrame()) {
        std::fprintf(stderr, "the gallery window has no layered frame\n");
        return 1;
    }
    ::QueryPerformanceCounter(&end);
    const double first =
        static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
    double paint = microsecondsPerRound(rounds, [&] { manager.ComposeLayeredFrame(); });
    double blit = microsecondsPerRound(rounds, [&] {
        ::BitBlt(targetDC.get(), 0, 0, size.cx, size.cy, sourceDC.get(), 0, 0, SRCCOPY);
        ::GdiFlush();
    });
    // A real layered frame (drawn, then pushed) against the push alone of a
    // frame of the same size.
    double frame = microsecondsPerRound(rounds, [&] {
        manager.ComposeLayeredFrame();
        manager.PushLayeredFrame();
    });
    double push = microsecondsPerRound(rounds, [&] { manager.PushLayeredFrame(); });
    std::printf("gallery window %ldx%ld at %d DPI, %d rounds\n", size.cx, size.cy, manager.GetDpi(), rounds);
    std::printf("layout of the tree (%d controls, %d of %d rounds laid out): %9.1f us\n", controls, laidOut,
                rounds + 1, layout);
    std::printf("first paint (images decoded, scaled): %9.1f us\n", first);
    std::printf("full paint (background + controls): %9.1f us\n", paint);
    std::printf("plain BitBlt of the same size:      %9.1f us\n", blit);
    std::printf("paint / BitBlt: %.1f (goal: at most 60)\n", paint / blit);
    std::printf("layered frame (paint + UpdateLayeredWindow): %9.1f us\n", frame);
    std::printf("UpdateLayeredWindow alone:                   %9.1f us\n", push);
    std::printf("frame / UpdateLayeredWindow: %.2f (goal: at most 1.5)\n", frame / push);
    ::DestroyWindow(window->GetHWND());
    delete window;
    ::OleUninitialize();
    return 0;
}
