#pragma once
// Small builders for control trees in tests.
#include <windows.h>

#include <string>

#include "toolkit/Container.h"

namespace toolkit_test {

// A new control of type T with the attribute list applied.
template <typename T>
T* make(const std::wstring& attributes = L"") {
    T* control = new T();
    control->ApplyAttributes(attributes);
    return control;
}

inline std::wstring str(const RECT& rc) {
    return std::to_wstring(rc.left) + L"," + std::to_wstring(rc.top) + L"," +
           std::to_wstring(rc.right) + L"," + std::to_wstring(rc.bottom);
}

}  // namespace toolkit_test
