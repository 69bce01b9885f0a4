/*
 * Derives a machine identifier from network adapter hardware addresses, and caches a PC id in
 * GoogleAnalytics. The PC id is looked up first in a registry value under HKEY_CURRENT_USER, then
 * in a file in the app data folder, and finally from the adapters. The tracking methods accept
 * events and do nothing.
 */
#include "telemetry/machine_id.h"

#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cwchar>

#include "config/outside_components.h"
#include "utility/log.h"
#include "utility/md5.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"

namespace rare {

namespace {

// The first call only learns the buffer size; ERROR_BUFFER_OVERFLOW is the expected reply when
// adapters exist. If the list changes between the two calls, the second call fails and the result
// is empty.
std::wstring machineIdFromAdapters() {
    ULONG size = 0;
    DWORD r = GetAdaptersInfo(nullptr, &size);
    if (r != ERROR_SUCCESS && r != ERROR_BUFFER_OVERFLOW) return L"";
    // At least one byte is requested, so GlobalAlloc never gets a zero size when no adapters are
    // reported.
    utility::UniqueHGlobal block(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size ? size : 1));
    if (!block) return L"";
    auto* first = static_cast<IP_ADAPTER_INFO*>(static_cast<void*>(block.get()));
    if (GetAdaptersInfo(first, &size) != ERROR_SUCCESS) return L"";
    std::vector<std::wstring> addresses;
    for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
        unsigned char address[8];
        // All 8 bytes of the Address field are copied into a fixed array, because
        // adapterAddressText takes a reference to exactly 8 bytes.
        std::copy(a->Address, a->Address + 8, address);
        std::wstring text = adapterAddressText(address);
        if (!text.empty()) addresses.push_back(text);
    }
    return machineIdFromAddresses(std::move(addresses));
}

}  // namespace

// All 8 bytes are tested for zero, but only the first 6 are printed; e.g. 00 1A 2B 3C 4D 5E
// followed by two zero bytes gives "001A2B3C4D5E".
std::wstring adapterAddressText(const unsigned char (&address)[8]) {
    if (std::all_of(address, address + 8, [](unsigned char b) { return b == 0; })) return L"";
    wchar_t text[16] = {};
    utility::text::format(text, 16, L"%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2],
                          address[3], address[4], address[5]);
    return text;
}

// Sorting makes the id independent of adapter order. The count prefix is hexadecimal: 2 addresses
// give "2-" + hash and 16 give "10-" + hash, while a single address gets no prefix.
std::wstring machineIdFromAddresses(std::vector<std::wstring> addresses) {
    if (addresses.empty()) return L"";
    std::sort(addresses.begin(), addresses.end());
    std::wstring joined;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i) joined += L'|';
        joined += addresses[i];
    }
    std::string id = utility::md5Hex(utility::text::toAnsi(joined));
    if (addresses.size() > 1) {
        char prefix[16] = {};
        utility::text::format(prefix, 16, "%x-", static_cast<unsigned>(addresses.size()));
        id = prefix + id;
    }
    return utility::text::fromAnsi(id);
}

std::wstring GoogleAnalytics::getPcid() {
    calcPCID();
    return pcid_;
}

// A non-empty cached value returns at once; an empty one makes every call search all three sources
// again.
void GoogleAnalytics::calcPCID() {
    if (!pcid_.empty()) return;
    utility::RegKey key;
    // A failure to open the key is logged, and the search falls through to the file.
    if (key.RegRegOpen(HKEY_CURRENT_USER, outside::kPcidKey, KEY_READ) != ERROR_SUCCESS) {
        writeLog("rare::GoogleAnalytics::calcPCID", __LINE__, L"read rcmac from  user reg error %d",
                 static_cast<int>(GetLastError()));
    } else {
        std::string value;
        key.RegRead(outside::kPcidValue, value);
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
        // The read takes up to 128 bytes into 64 wide characters. More than 30 bytes, i.e. over 15
        // characters, are required; got / 2 turns the byte count into characters, so an odd final
        // byte is dropped.
        if (ReadFile(file.get(), data, sizeof(data), &got, nullptr) && got > 30)
            pcid_.assign(data, got / 2);
    }
    // If the adapters also give nothing, pcid_ stays empty and the next call starts the search
    // again.
    if (pcid_.empty()) pcid_ = machineIdFromAdapters();
}

void GoogleAnalytics::trackEvent(const std::wstring&, const std::wstring&, const std::wstring&) {}
void GoogleAnalytics::trackEventNow(const std::wstring&, const std::wstring&, const std::wstring&) {}

}  // namespace rare
