#pragma once
// A stand-in for the drawing side: every drawing call is recorded as one
// line, so tests check what a control decided to draw, in order.
#include <string>
#include <vector>

namespace paint_recorder {

// Lines such as "image normal.png", "frame std.png 2", "color FF00FF00".
std::vector<std::wstring>& calls();
inline void clear() { calls().clear(); }
// Image strings containing this text fail to load.
constexpr const wchar_t* kMissing = L"missing";
// Image strings containing this text cover their control opaquely.
constexpr const wchar_t* kOpaque = L"opaque";

}  // namespace paint_recorder
