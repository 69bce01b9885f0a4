/*
 * Finds a per-user identifier once and keeps it in pcid_. The registry value under the current
 * user comes first, and a file in the app-data directory is the fallback. The event calls do
 * nothing with their texts.
 */
#include "telemetry/GoogleAnalytics.h"

#include <windows.h>

#include "app/outside_components.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"

namespace rare {

std::wstring GoogleAnalytics::getPcid() {
    calcPCID();
    return pcid_;
}

void GoogleAnalytics::calcPCID() {
    // An empty pcid_ means nothing was found yet, so a call after a failed lookup tries both
    // sources again.
    if (!pcid_.empty()) return;
    utility::RegKey key;
    if (key.RegRegOpen(HKEY_CURRENT_USER, outside::kPcidKey, KEY_READ) != ERROR_SUCCESS) {
        writeLog("rare::GoogleAnalytics::calcPCID", __LINE__, L"read rcmac from  user reg error %d",
                 static_cast<int>(GetLastError()));
    } else {
        std::string value;
        key.RegRead(outside::kPcidValue, value);
        // An empty registry value counts as missing and falls through to the file.
        if (!value.empty()) {
            pcid_ = utility::text::fromAnsi(value);
            return;
        }
    }
    std::wstring path = utility::ufile::getAppDataDir() + L"\\" + outside::kPcidFile;
    utility::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        wchar_t data[64] = {};
        DWORD got = 0;
        // ReadFile counts bytes. At most 128 bytes (64 wide characters) are read, more than 30
        // must arrive, and got / 2 characters are kept. So 40 bytes give 20 characters, and an odd
        // last byte is dropped.
        if (ReadFile(file.get(), data, sizeof(data), &got, nullptr) && got > 30)
            pcid_.assign(data, got / 2);
    }
}

void GoogleAnalytics::trackEvent(const std::wstring&, const std::wstring&, const std::wstring&) {}
void GoogleAnalytics::trackEventNow(const std::wstring&, const std::wstring&, const std::wstring&) {}

}  // namespace rare
