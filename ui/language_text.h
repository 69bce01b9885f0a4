#pragma once
// The installer's texts by id, in the edition's language.
#include <string>

namespace ui {

// The language table's text of `id`; a missing one shows (and from then on
// is) the id itself.
std::wstring languageText(const wchar_t* id);

// The edition's licence from the skin package, naming the edition's
// website; empty (and a log line) when the package lacks it.
std::wstring licenceText();

}  // namespace ui
