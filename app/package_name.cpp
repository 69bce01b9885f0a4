/*
 * Accepts a candidate package name only by its length and a fixed ASCII character set; it checks
 * no dot structure.
 */
#include "app/package_name.h"

namespace app {

bool isAndroidPackageName(const std::wstring& name) {
    if (name.empty() || name.size() > kMaxPackageName) return false;
    for (wchar_t c : name) {
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
                  c == L'.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace app
