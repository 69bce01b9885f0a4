#pragma once
// The analytics tracker: inert apart from the machine identifier it computes.
#include <atomic>
#include <string>

namespace rare {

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
