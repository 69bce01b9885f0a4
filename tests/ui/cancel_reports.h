#pragma once
// The cancellation reports as the collection stand-in received them.
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/outside_components.h"
#include "support/standin_client.h"
#include "utility/text.h"

namespace ui_test {

// "cancel_reason" of every "user_cancel" the collection stand-in received.
inline std::vector<std::string> cancelReasons() {
    std::vector<std::string> out;
    for (const testing_support::standin::Request& r :
         testing_support::standin::requests(utility::text::toUtf8(outside::kCollectPath))) {
        rapidjson::Document doc;
        doc.Parse(r.body.c_str(), r.body.size());
        // Bodies that are not a JSON array are skipped, so such a request adds nothing.
        if (!doc.IsArray()) continue;
        for (const auto& event : doc.GetArray()) {
            if (std::string(event["eventKey"].GetString()) != "user_cancel") continue;
            const auto& props = event["properties"];
            // An event with no properties object or no "cancel_reason" still adds an empty string,
            // so the result has one entry per "user_cancel" event.
            out.push_back(props.IsObject() && props.HasMember("cancel_reason") ? props["cancel_reason"].GetString()
                                                                               : "");
        }
    }
    return out;
}

}  // namespace ui_test
