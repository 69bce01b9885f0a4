// The configuration thread: installer address, version label and the game
// configuration of the build's openid, with its background picture.
#include "app/remote_config.h"

#include <rapidjson/document.h>

#include "app/BuildVariant.h"
#include "config/build_constants.h"
#include "config/outside_components.h"
#include "app/package_name.h"
#include "net/curl_client.h"
#include "net/wininet_client.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace app {

namespace {

// Iterative, so deep nesting cannot exhaust the stack; invalid UTF-8 fails
// the whole document rather than reaching the settings.
bool parseObject(const std::string& body, rapidjson::Document& doc) {
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(body.data(), body.size());
    // A parse error and a root that is not an object both return false; the callers treat them
    // alike.
    return !doc.HasParseError() && doc.IsObject();
}

const rapidjson::Value* find(const rapidjson::Value& object, const char* name) {
    // FindMember needs an object value. Every caller passes one that was checked by parseObject or
    // IsObject.
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool readText(const rapidjson::Value& object, const char* name, std::string& out) {
    const rapidjson::Value* v = find(object, name);
    // The length is counted in UTF-8 bytes. A longer string is treated like a missing member.
    if (!v || !v->IsString() || v->GetStringLength() > kMaxConfigText) return false;
    out.assign(v->GetString(), v->GetStringLength());
    return true;
}

// A UTF-8 string member into `out`; other types and missing members leave it.
void readUtf8(const rapidjson::Value& object, const char* name, std::wstring& out) {
    std::string text;
    // On failure `out` is left alone, so the value copied from the model by currentConfig
    // survives.
    if (readText(object, name, text)) out = utility::text::fromUtf8(text);
}

void readAnsi(const rapidjson::Value& object, const char* name, std::wstring& out) {
    std::string text;
    if (readText(object, name, text)) out = utility::text::fromAnsi(text);
}

bool readInteger(const rapidjson::Value& object, const char* name, long long& out) {
    const rapidjson::Value* v = find(object, name);
    // Only a JSON integer that fits in 64 bits counts. 1.0 and "1" are both rejected.
    if (!v || !v->IsInt64()) return false;
    out = v->GetInt64();
    return true;
}

void readFlag(const rapidjson::Value& object, const char* name, bool& out) {
    long long value = 0;
    // Any non-zero integer gives true. A missing or non-integer member keeps the earlier value.
    if (readInteger(object, name, value)) out = value != 0;
}

// Text members that map straight onto a game setting, per document.
struct SettingMember {
    const char* name;
    // A member pointer lets one table drive readSettings for either document. Member names are
    // matched case-sensitively, so "launch_V" must match exactly.
    std::wstring GameSettings::*field;
};
constexpr SettingMember kPropertiesSettings[] = {
    {"playerLoadingBgV", &GameSettings::launchPictureV}, {"playerLoadingBgH", &GameSettings::launchPictureH},
    {"startupTitle", &GameSettings::title},              {"desktopGameIco", &GameSettings::shortcutIconUrl},
    {"desktopGameName", &GameSettings::shortcutName},    {"installBg", &GameSettings::installBgUrl},
};
constexpr SettingMember kDataSettings[] = {
    {"launch_h", &GameSettings::launchPictureH},  {"launch_V", &GameSettings::launchPictureV},
    {"title", &GameSettings::title},              {"runapp", &GameSettings::runapp},
    {"qqlink", &GameSettings::qqlink},            {"shortcutname", &GameSettings::shortcutName},
    {"shortcuturl", &GameSettings::shortcutIconUrl}, {"heapsize", &GameSettings::heapsize},
};

// A package name member into `out` when it is an Android package name;
// anything else is logged and left out, as if the member were missing.
void readPackageName(const rapidjson::Value& object, const char* name, std::wstring& out) {
    std::wstring text;
    readUtf8(object, name, text);
    // Missing, empty and rejected names all leave `out` unchanged, so an earlier valid name is
    // kept.
    if (text.empty()) return;
    if (!app::isAndroidPackageName(text)) {
        writeLog("app::readPackageName", __LINE__, L"%s is no package name, ignored: %s",
                 utility::text::fromUtf8(name).c_str(), text.c_str());
        return;
    }
    out = text;
}

template <std::size_t N>
void readSettings(const rapidjson::Value& object, const SettingMember (&members)[N], GameSettings& settings) {
    for (const SettingMember& m : members) {
        // runapp is the only field in either table that gets the package name check. The others
        // take any text within kMaxConfigText.
        if (m.field == &GameSettings::runapp)
            readPackageName(object, m.name, settings.*m.field);
        else
            readUtf8(object, m.name, settings.*m.field);
    }
}

}  // namespace

PropertiesOutcome applyPropertiesDocument(const std::string& body, GameConfig& config,
                                          std::vector<GamePackageEntry>& list) {
    rapidjson::Document doc;
    // Each failure outcome returns before anything is written, so `config` and `list` stay as they
    // were.
    if (!parseObject(body, doc)) return PropertiesOutcome::notObject;
    const rapidjson::Value* data = find(doc, "data");
    if (!data) return PropertiesOutcome::noData;
    if (!data->IsObject()) return PropertiesOutcome::dataNotObject;

    GamePackageEntry entry;
    entry.fromAppStore = true;
    entry.xapk = false;
    std::wstring package;
    readPackageName(*data, "packageName", package);
    // A valid name is set in three places. kPropertiesSettings has no runapp row, so readSettings
    // below cannot overwrite it.
    if (!package.empty()) {
        entry.packageName = package;
        config.packageName = package;
        config.settings.runapp = package;
    }
    readUtf8(*data, "installFileName", entry.gameName);
    readUtf8(*data, "installApkUrl", entry.downloadUrl);
    readSettings(*data, kPropertiesSettings, config.settings);
    readUtf8(*data, "resolution", entry.resolution);
    long long number = 0;
    // A numeric gameid is stored as decimal text. A string gameid is ignored here.
    if (readInteger(*data, "gameid", number)) entry.gameId = utility::text::decimal(number);
    readFlag(*data, "cleanmodel", config.cleanModel);
    // Ads show only when the document says "blockAds": 0.
    config.adShow = readInteger(*data, "blockAds", number) && number == 0;
    readFlag(*data, "xapk", entry.xapk);
    // Only an entry without its own download URL keeps fromAppStore as true.
    if (!entry.downloadUrl.empty()) entry.fromAppStore = false;
    // Without a valid package name, no entry is added, but the settings read above still reach
    // `config`.
    if (!entry.packageName.empty()) list.push_back(entry);
    return PropertiesOutcome::applied;
}

void applyDataDocument(const std::string& body, GameConfig& config, std::vector<GamePackageEntry>& list) {
    rapidjson::Document doc;
    if (!parseObject(body, doc)) return;
    const rapidjson::Value* result = find(doc, "result");
    // A "result" that is missing or not an array skips the entries, while the top-level members
    // below are still read.
    if (result && result->IsArray()) {
        for (const rapidjson::Value& item : result->GetArray()) {
            if (!item.IsObject()) continue;
            GamePackageEntry entry;
            readUtf8(item, "app_download_url", entry.downloadUrl);
            readPackageName(item, "app_package_name", entry.packageName);
            readUtf8(item, "gamename", entry.gameName);
            readUtf8(item, "game_slt_url", entry.iconUrl);
            readAnsi(item, "resolution", entry.resolution);
            readAnsi(item, "gameid", entry.gameId);
            std::string flag;
            // These flags must be the string "1". The number 1 fails readText and gives false.
            entry.xapk = readText(item, "xapk", flag) && flag == "1";
            // readText assigns only on success, so without this clear a "1" left over from "xapk"
            // would make a missing "from_appstore" true.
            flag.clear();
            entry.fromAppStore = readText(item, "from_appstore", flag) && flag == "1";
            // An entry is kept when it has at least one of download URL, game id or package name.
            if (!entry.downloadUrl.empty() || !entry.gameId.empty() || !entry.packageName.empty())
                list.push_back(entry);
        }
    }
    readSettings(doc, kDataSettings, config.settings);
    readFlag(doc, "ad", config.adShow);
    readFlag(doc, "cleanmodel", config.cleanModel);
    readFlag(doc, "runappstore", config.runAppStore);
    const rapidjson::Value* root = find(doc, "root");
    // Only a JSON bool sets useRoot; otherwise it keeps its value, -1 by default.
    if (root && root->IsBool()) config.useRoot = root->GetBool() ? 1 : 0;
}

}  // namespace app

namespace {

app::GameConfig currentConfig(const QmDownloaderModel& model) {
    // The parsers start from the model's current values, so a document changes only the members it
    // carries.
    app::GameConfig config;
    config.packageName = model.packageName;
    config.settings = model.gameSettings;
    config.adShow = model.adShow;
    config.runAppStore = model.runAppStore;
    config.cleanModel = model.cleanModel;
    config.useRoot = model.useRoot;
    return config;
}

// Every field is written back, including the ones the document left unchanged.
void storeConfig(QmDownloaderModel& model, const app::GameConfig& config) {
    model.packageName = config.packageName;
    model.gameSettings = config.settings;
    model.adShow = config.adShow;
    model.runAppStore = config.runAppStore;
    model.cleanModel = config.cleanModel;
    model.useRoot = config.useRoot;
}

}  // namespace

void QmDownloaderModel::_threadGetPlayerUrl() {
    writeLog("QmDownloaderModel::_threadGetPlayerUrl", __LINE__, L"start get player url");
    installerUrl = spareUrl = std::wstring(outside::kPublisherBase) + outside::kBuiltInInstallerPath;
    if (spareUrl.empty()) spareUrl = installerUrl;
    // When no label is set, the current tick count is used as decimal text.
    if (versionLabel.empty()) versionLabel = utility::text::decimal(GetTickCount());
    // The configuration is fetched only while no game packages are known.
    if (gamePackages.empty()) _getPackageByOpenID();
    // The event is set here as well, so a waiter is released even when no fetch ran.
    SetEvent(configApplied.get());
}

void QmDownloaderModel::_getPackageByOpenID() {
    const char* const function = "QmDownloaderModel::_getPackageByOpenID";
    // Only an openid of five or more characters, or exactly "123", is fetched. Shorter ones,
    // including an empty openid, skip the fetch.
    if (openid.size() >= 5 || openid == L"123") {
        writeLog(function, __LINE__, L"start get openid : %s 's config", openid.c_str());
        std::wstring url = BuildVariant::instance().configUrl(openid, packageName);
        writeLog(function, __LINE__, L"url %s", url.c_str());
        std::string body;
        utility::CHttpDownloader downloader;
        if (!downloader.downloadToMemory(body, url)) {
            body.clear();  // a failed WinInet read may have left part of a body
            // The fallback's result is not checked. An empty body simply skips the parsing below.
            DeVidaDownloader().downloadMemory(utility::text::toAnsi(url), body, {});
        }
        writeLog(function, __LINE__, L"get config sucess %s", utility::text::fromUtf8(body).c_str());
        if (!body.empty()) {
            const std::wstring& language = BuildVariant::instance().language;
            // The "cn" and "zv" languages get the properties document, and every other language
            // gets the data document.
            if (language == L"cn" || language == L"zv") {
                _initAppInfoForCN(body, gamePackages);
            } else {
                app::GameConfig config = currentConfig(*this);
                app::applyDataDocument(body, config, gamePackages);
                storeConfig(*this, config);
            }
        }
    }
    writeLog(function, __LINE__, L"package is %s", packageName.c_str());
    SetEvent(configApplied.get());  // the background picture below may take long

    const std::wstring& bgUrl = gameSettings.installBgUrl;
    if (bgUrl.empty()) return;
    const std::wstring appData = utility::ufile::getAppDataDir();
    const std::wstring folder = appData + L"\\rarovadudodu";
    // A fresh machine has no such folder yet, and the file cannot be made without it.
    if (!utility::ufile::fileExists(folder)) utility::ufile::makeDir(folder);
    std::wstring path = folder + L"\\" + openid + L"_bg.jpg";
    // The picture is written only when isLinkFree accepts the path under the AppData folder.
    if (!utility::ufile::isLinkFree(appData, path)) return;
    writeLog(function, __LINE__, L"start download bg %s", bgUrl.c_str());
    bool downloaded =
        DeVidaDownloader().downloadFile(path, utility::text::toAnsi(bgUrl), nullptr, config::kMaxPictureBytes);
    std::uint64_t size = 0;
    // The size must exceed kMinBackgroundBytes. A 5120-byte file is not shown, while a 5121-byte
    // one is. A failed size read also keeps it hidden.
    if (downloaded && utility::ufile::fileExists(path) && utility::ufile::getFileSize(path, size) &&
        size > app::kMinBackgroundBytes) {
        // The slot belongs to the main thread, which sets it while this
        // thread runs: it is read and called there only.
        poster.post(utility::makeRunable([this, path] {
            if (onBackgroundPicture) onBackgroundPicture(path);
        }));
    }
}

void QmDownloaderModel::_initAppInfoForCN(const std::string& body, std::vector<GamePackageEntry>& list) {
    const char* const function = "QmDownloaderModel::_initAppInfoForCN";
    writeLog(function, __LINE__, L"calc json");
    app::GameConfig config = currentConfig(*this);
    // Each failure logs and returns before storeConfig, so the model keeps its values. Only
    // `applied` stores the new configuration.
    switch (app::applyPropertiesDocument(body, config, list)) {
    case app::PropertiesOutcome::notObject:
        writeLog(function, __LINE__, L"not object");
        return;
    case app::PropertiesOutcome::noData:
        writeLog(function, __LINE__, L"no data");
        return;
    case app::PropertiesOutcome::dataNotObject:
        writeLog(function, __LINE__, L"data is not object");
        return;
    case app::PropertiesOutcome::applied:
        break;
    }
    storeConfig(*this, config);
    writeLog(function, __LINE__, L"ad suport %d", adShow ? 1 : 0);
    writeLog(function, __LINE__, L"bg: %s", gameSettings.installBgUrl.c_str());
}
