#pragma once
// The two game configuration documents, parsed into what they may change.
// Pure: no network, no model, so hostile documents are tested directly.
#include <cstddef>
#include <string>
#include <vector>

#include "app/GamePackageEntry.h"
#include "app/QmDownloaderModel.h"

namespace app {

// Longer texts are no configuration value; the member is ignored.
constexpr std::size_t kMaxConfigText = 65536;
// A background picture of this size or less is not shown.
constexpr std::uint64_t kMinBackgroundBytes = 5120;

// The model fields a document may set.
struct GameConfig {
    std::wstring packageName;
    GameSettings settings;
    bool adShow = true;
    bool runAppStore = true;
    bool cleanModel = false;
    int useRoot = -1;
};

enum class PropertiesOutcome { applied, notObject, noData, dataNotObject };

// The API service's "properties" document: its "data" object sets `config`
// and adds one entry to `list` when it names a package.
PropertiesOutcome applyPropertiesDocument(const std::string& body, GameConfig& config,
                                          std::vector<GamePackageEntry>& list);
// The content-delivery service's ".data" document: "result" entries, then
// the other members. A body that is not a JSON object changes nothing.
void applyDataDocument(const std::string& body, GameConfig& config, std::vector<GamePackageEntry>& list);

}  // namespace app
