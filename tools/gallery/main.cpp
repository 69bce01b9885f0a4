// Opens the gallery window: "gallery.exe [layout]" with the skin folder
// "gallery_skin" beside the program.
#include <windows.h>
#include <objbase.h>

#include <string>

#include "toolkit/draw/SkinStore.h"
#include "toolkit/window/WindowBase.h"
#include "tools/gallery/GalleryWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ::OleInitialize(nullptr);
    SkinUI::SetInstance(instance);
    // Skin files are read from "gallery_skin" in the program's own folder.
    SkinUI::SetResourcePath(SkinUI::GetInstancePath() + L"gallery_skin");
    int argc = 0;
    PWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // With no argument the default layout is used.
    std::wstring layout = argc > 1 ? argv[1] : L"gallery.xml";
    ::LocalFree(argv);

    auto* window = new gallery::GalleryWindow(layout, true);
    // Exit code 2 means the window could not be created.
    if (!window->Open()) return 2;
    window->ShowWindow(true, true);
    // The loop ends on the quit posted by the window's final message, so its code is the close
    // result.
    int result = SkinUI::RunMessageLoop();
    delete window;
    ::OleUninitialize();
    return result;
}
