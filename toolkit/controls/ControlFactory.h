#pragma once
// The layout tag table: which control class a layout element makes.
#include <string_view>

#include "toolkit/controls/Control.h"

namespace SkinUI {

// A new control for `tag` (compared without regard to case, except
// "GifAnim", which must match exactly), or null for a tag not in the table.
// The caller owns the result.
CControlUI* CreateControlForTag(std::wstring_view tag);

}  // namespace SkinUI
