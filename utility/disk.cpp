#include "utility/disk.h"

#include <windows.h>
#include <shlobj.h>

#include "utility/log.h"
#include "utility/unique_any.h"

namespace helper::disk {

namespace {
template <typename T>
void releaseCom(T* p) {
    p->Release();
}
void freeIdList(LPITEMIDLIST list) { CoTaskMemFree(list); }
}  // namespace

void createShortcut(const std::wstring& linkName, const std::wstring& iconPath, const std::wstring& workingDir,
                    const std::wstring& target, const std::wstring& arguments) {
    LPITEMIDLIST desktop = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &desktop))) {
        writeLog("helper::disk::createShortcut", __LINE__, L"install 1 of create shortcut failed!");
        return;
    }
    utility::UniqueAny<LPITEMIDLIST, freeIdList> desktopOwner(desktop);
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(desktop, folder)) {
        writeLog("helper::disk::createShortcut", __LINE__, L"install 2 of create shortcut failed!");
        return;
    }
    IShellLinkW* rawLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&rawLink)))) {
        writeLog("helper::disk::createShortcut", __LINE__, L"install 3 of create shortcut failed!");
        return;
    }
    utility::UniqueAny<IShellLinkW*, releaseCom<IShellLinkW>> link(rawLink);
    IPersistFile* rawFile = nullptr;
    if (FAILED(link.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)))) {
        writeLog("helper::disk::createShortcut", __LINE__, L"install 4 of create shortcut failed!");
        return;
    }
    utility::UniqueAny<IPersistFile*, releaseCom<IPersistFile>> file(rawFile);
    link.get()->SetWorkingDirectory(workingDir.c_str());
    link.get()->SetPath(target.c_str());
    if (!arguments.empty()) link.get()->SetArguments(arguments.c_str());
    link.get()->SetIconLocation(iconPath.c_str(), 0);
    std::wstring path = std::wstring(folder) + L"\\" + linkName + L".lnk";
    file.get()->Save(path.c_str(), TRUE);
}

}  // namespace helper::disk
