#pragma once
// The emulator's installer runs elevated with its own imports: it starts
// from a fresh folder that only administrators can write, never from the
// download folder, where any program of the user could put a DLL beside it.
#include <windows.h>

#include <string>

#include "app/installer_check.h"
#include "config/outside_components.h"
#include "utility/unique_any.h"

namespace app {

// A folder with an unguessable name under the Windows folder's "Temp",
// created with a protected DACL that grants Administrators and SYSTEM only
// (nothing inherited: every user may create files in that Temp), holding a
// checked copy of the installer. The owner deletes the folder and all in it;
// what is still in use then goes at the next restart.
class CleanRoom {
public:
    enum class Entry { Ready, NoRoom, Untrusted };

    // Copies `installer` in (named `copyName`, else as the original),
    // holds the copy unchanged and checks its signature. Anything but Ready
    // leaves no folder behind; the reason is logged.
    static CleanRoom enter(const std::wstring& installer,
                           const std::wstring& publisher = outside::kInstallerPublisher,
                           const std::wstring& copyName = L"");

    CleanRoom() = default;
    CleanRoom(CleanRoom&& other) noexcept;
    CleanRoom& operator=(CleanRoom&& other) noexcept;
    CleanRoom(const CleanRoom&) = delete;
    CleanRoom& operator=(const CleanRoom&) = delete;
    ~CleanRoom();

    Entry entry() const { return entry_; }
    explicit operator bool() const { return entry_ == Entry::Ready; }
    const std::wstring& folder() const { return folder_; }
    const std::wstring& program() const { return program_; }

    // Starts the copy with `params`, in the folder as its current folder,
    // and lets go of the hold once it runs. The caller owns the returned
    // process handle (null on failure, with the system's last error kept).
    HANDLE start(const std::wstring& params);

private:
    void remove();

    Entry entry_ = Entry::NoRoom;
    std::wstring folder_;
    std::wstring program_;
    FileHold hold_;
};

// Where clean rooms are made: the Windows folder's "Temp".
std::wstring cleanRoomParent();
// The security descriptor a clean room is created with (null on failure,
// logged); freed by the owner.
utility::UniqueHLocal cleanRoomSecurity();

}  // namespace app
