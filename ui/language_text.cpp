/*
 * Looks up the installer's texts by id through the skin toolkit, and loads the edition's licence
 * from the skin package as UTF-8, putting the edition's homepage into it.
 */
#include "ui/language_text.h"

#include "app/BuildVariant.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/SkinStore.h"
#include "utility/log.h"
#include "utility/text.h"

namespace ui {

std::wstring languageText(const wchar_t* id) { return SkinUI::GetTextOrId(id); }

std::wstring licenceText() {
    const BuildVariant& variant = BuildVariant::instance();
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes = SkinUI::LoadResourceFile(variant.licenceFileName().c_str(), size);
    if (!bytes) {
        writeLog("ui::licenceText", __LINE__, L"no licence %s. %d", variant.licenceFileName().c_str(),
                 static_cast<int>(::GetLastError()));
        return {};
    }
    // The website is a build setting.
    std::wstring text = utility::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.get()), size));
    const std::wstring::size_type at = text.find(L"{homepage}");
    // 10 is the length of "{homepage}"; only its first occurrence is replaced, so any later blank
    // stays as written.
    if (at != std::wstring::npos) text.replace(at, 10, variant.homepageUrl());
    return text;
}

}  // namespace ui
