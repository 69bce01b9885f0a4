#pragma once
// The installer's texts by id, in the edition's language.
#include <string>

namespace ui {

// The language table's text of `id`; a missing one shows (and from then on
// is) the id itself.
std::wstring languageText(const wchar_t* id);

}  // namespace ui
