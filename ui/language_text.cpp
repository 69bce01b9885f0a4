#include "ui/language_text.h"

#include "toolkit/draw/Language.h"

namespace ui {

std::wstring languageText(const wchar_t* id) {
    if (const std::wstring* text = SkinUI::GetLanguageText(id)) return *text;
    SkinUI::SetLanguageText(id, id);
    return id;
}

}  // namespace ui
