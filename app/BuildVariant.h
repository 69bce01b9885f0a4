#pragma once
// The per-edition tables, keyed by build type and language code. One object
// per process, created on first use and never destroyed; the installer's
// entry point sets the language of its edition.
#include <string>

// The emulator edition a build installs, named by the executable name's
// first token ("zavenor9" and so on); the number is the tables' row.
enum class BuildType { Zavenor3 = 0, Zavenor4 = 1, Zavenor64 = 2, Zavenor9 = 3, Zavenor5 = 4, Zavenor5x64 = 5 };

class BuildVariant {
public:
    static BuildVariant& instance();

    std::wstring language = L"cn";
    BuildType buildType = BuildType::Zavenor9;
    std::wstring cachedInstallerPath;

    std::wstring installSubFolder() const;
    std::wstring defaultInstallerFile() const;
    std::wstring defaultInstallerUrl() const;
    std::wstring registryKey() const;
    std::wstring languageFileName() const;
    // The language table's column for `language` ("ja_JP" for "jp"); en_US
    // for a code that is not an edition language.
    std::wstring tableLanguage() const;
    // The face the windows use instead of the skin's, for a language whose
    // script the skin's face lacks; empty: the skin's own.
    std::wstring fontFace() const;
    std::wstring homepageUrl() const;
    // The edition's own licence page and text: the homepage's path, and the
    // skin's text in the edition's language (English where it has none).
    std::wstring licenceUrl() const;
    std::wstring licenceFileName() const;
    // Arabic and Persian: text read right to left in a mirrored layout.
    bool rightToLeft() const;
    std::wstring configUrl(const std::wstring& openid, const std::wstring& packageName) const;
    std::wstring installerFilePrefix() const;
    std::wstring installerFileName(const std::wstring& folder, const std::wstring& label) const;

private:
    // Values outside 1 to 5 behave like 0 in every table.
    int tableRow() const {
        const int row = static_cast<int>(buildType);
        return (row >= 1 && row <= 5) ? row : 0;
    }
    bool isCn() const { return language == L"cn"; }
};
