#pragma once
// The analytics tracker: inert apart from the machine identifier it computes.
#include <atomic>
#include <string>
#include <vector>

namespace rare {

// "%02X" x 6 of an adapter's address; empty when all 8 bytes of the address
// field are zero (such an adapter does not count).
std::wstring adapterAddressText(const unsigned char (&address)[8]);
// MD5 of the sorted addresses joined with "|" (ANSI code page); more than one
// address puts the count ("%x-") in front. Empty list: empty identifier.
std::wstring machineIdFromAddresses(std::vector<std::wstring> addresses);

class GoogleAnalytics {
public:
    // Computes the identifier on first use; later calls reuse it.
    std::wstring getPcid();
    void calcPCID();

    // Accept their texts and send nothing.
    void trackEvent(const std::wstring& category, const std::wstring& action, const std::wstring& label);
    void trackEventNow(const std::wstring& category, const std::wstring& action, const std::wstring& label);

    std::atomic<bool> disabled{false};

private:
    std::wstring pcid_;
};

}  // namespace rare
