/*
 * Gives each installer run a protected folder under the system Windows Temp folder, copies the
 * installer into it, holds the copy unchanged, checks its signature and starts it from there.
 * CleanRoom::enter returns a room whose entry_ is Ready after a passed check or Untrusted after a
 * refused one, and every failed step removes what was made. Moves hand the folder, program and
 * hold to the target and leave the source with nothing to delete. Destruction and move assignment
 * call remove, which deletes the whole tree and schedules for restart whatever cannot go now.
 */
#include "app/clean_room.h"

#include <sddl.h>

#include <utility>

#include "utility/log.h"
#include "utility/process.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"

namespace app {

namespace {

// Full access for Administrators and SYSTEM, handed on to every file and
// folder inside; "P" keeps the parent's entries out.
constexpr wchar_t kProtectedDacl[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
// Three GUID names are tried; only a name collision leads to another try.
constexpr int kNameAttempts = 3;
// A program that has just ended may keep its image open for a moment.
constexpr int kDeleteAttempts = 10;
// Ten tries 50 ms apart, about half a second, before the delete is left to the next restart.
constexpr DWORD kDeletePauseMs = 50;

bool createProtectedFolder(const std::wstring& folder) {
    utility::UniqueHLocal descriptor = cleanRoomSecurity();
    // Without a descriptor no folder is made, so the room is never left open to other accounts.
    if (!descriptor) return false;
    // FALSE: the attributes' handle is not inheritable.
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    return CreateDirectoryW(folder.c_str(), &attributes) != 0;
}

// Deletes now, else at the next restart (the installer, or something it
// started, may still run from here).
void deleteOrSchedule(const std::wstring& path, bool folder) {
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        if (folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) return;
        DWORD error = GetLastError();
        // An entry that is already gone counts as deleted.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        Sleep(kDeletePauseMs);
    }
    // The error of the last failed try is the one logged.
    DWORD error = GetLastError();
    bool scheduled = MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
    writeLog("app::CleanRoom::remove", __LINE__, L"cannot delete %s (error %d), at restart: %d", path.c_str(),
             static_cast<int>(error), scheduled ? 1 : 0);
}

// Everything below `folder`, then the folder; links are removed, never
// followed.
void deleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        utility::ScopeExit endSearch([search] { FindClose(search); });
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Reparse points are deleted as entries and never descended into, so the walk stays
            // inside the folder.
            bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (isFolder && !isLink)
                deleteTree(path);
            else
                deleteOrSchedule(path, isFolder);
        } while (FindNextFileW(search, &found));
    }
    // The folder goes last; if a child was only scheduled, this removal fails too and is scheduled
    // after it.
    deleteOrSchedule(folder, true);
}

}  // namespace

utility::UniqueHLocal cleanRoomSecurity() {
    utility::UniqueHLocal descriptor;
    // On failure the descriptor stays empty, which callers test.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedDacl, SDDL_REVISION_1,
                                                              reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
                                                              nullptr))
        writeLog("app::cleanRoomSecurity", __LINE__, L"no security descriptor, error %d",
                 static_cast<int>(GetLastError()));
    return descriptor;
}

std::wstring cleanRoomParent() {
    const std::wstring windows = utility::usystem::systemWindowsFolder();
    // An empty Windows folder gives an empty parent, and enter then makes no room.
    return windows.empty() ? windows : windows + L"\\Temp";
}

CleanRoom CleanRoom::enter(const std::wstring& installer, const std::wstring& publisher,
                           const std::wstring& copyName) {
    const char* const function = "app::CleanRoom::enter";
    CleanRoom room;
    std::wstring parent = cleanRoomParent();
    // Stops at the first folder made, after three names, or at once when there is no parent.
    for (int attempt = 0; attempt < kNameAttempts && room.folder_.empty() && !parent.empty(); ++attempt) {
        // A random GUID: nobody can make the folder first and own it.
        std::wstring name = utility::usystem::createGuidString();
        if (name.empty()) break;
        std::wstring folder = parent + L"\\zv_" + name;
        if (createProtectedFolder(folder))
            room.folder_ = folder;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (room.folder_.empty()) {
        writeLog(function, __LINE__, L"no clean room under %s, error %d", parent.c_str(),
                 static_cast<int>(GetLastError()));
        return room;
    }
    room.program_ =
        room.folder_ + L"\\" + (copyName.empty() ? utility::ufile::getFileName(installer, true) : copyName);
    // TRUE refuses to overwrite, so only the fresh copy can occupy that name.
    if (!CopyFileW(installer.c_str(), room.program_.c_str(), TRUE)) {
        writeLog(function, __LINE__, L"installer not copied to %s, error %d", room.program_.c_str(),
                 static_cast<int>(GetLastError()));
        room.remove();
        return room;
    }
    // Held before the check, so the file that starts is the file checked.
    room.hold_ = holdUnchanged(room.program_);
    if (!room.hold_) {
        writeLog(function, __LINE__, L"copy not held, error %d", static_cast<int>(GetLastError()));
        room.remove();
        return room;
    }
    // A refused signature is marked Untrusted so callers can tell it from the other failures,
    // which return earlier.
    if (!checkInstallerSignature(room.program_, publisher)) {
        room.entry_ = Entry::Untrusted;
        room.remove();
        return room;
    }
    room.entry_ = Entry::Ready;
    return room;
}

// The source's folder is cleared, so its destructor deletes nothing that now belongs to this room.
CleanRoom::CleanRoom(CleanRoom&& other) noexcept
    : entry_(other.entry_),
      folder_(std::move(other.folder_)),
      program_(std::move(other.program_)),
      hold_(std::move(other.hold_)) {
    other.entry_ = Entry::NoRoom;
    other.folder_.clear();
}

CleanRoom& CleanRoom::operator=(CleanRoom&& other) noexcept {
    if (this != &other) {
        // This room's own folder is deleted before it takes the other's.
        remove();
        entry_ = other.entry_;
        folder_ = std::move(other.folder_);
        program_ = std::move(other.program_);
        hold_ = std::move(other.hold_);
        other.entry_ = Entry::NoRoom;
        other.folder_.clear();
    }
    return *this;
}

CleanRoom::~CleanRoom() { remove(); }

HANDLE CleanRoom::start(const std::wstring& params) {
    // Starts with the room as working directory; the creation's error is saved across the hold's
    // release so the caller still reads it.
    HANDLE process = utility::process::create(program_, params, true, nullptr, folder_);
    DWORD error = GetLastError();
    hold_.reset();
    SetLastError(error);
    return process;
}

void CleanRoom::remove() {
    // The hold is released first so that the copy inside can be deleted.
    hold_.reset();
    if (folder_.empty()) return;
    deleteTree(folder_);
    folder_.clear();
}

}  // namespace app
