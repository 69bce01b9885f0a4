/*
 * Builds a one-object JSON array that names the landing URL of an advertisement click together
 * with a stage number, then posts it. The landing URL drops any scheme from the website base and
 * always uses https. reportConversion posts to the API base with a fixed platform header and only
 * logs the outcome.
 */
#include "telemetry/conversion_report.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "config/outside_components.h"
#include "utility/log.h"
#include "utility/text.h"

namespace telemetry {

std::wstring conversionLandingUrl(const std::wstring& clickId) {
    std::wstring host = outside::kWebsiteBase;
    std::size_t scheme = host.find(L"://");
    if (scheme != std::wstring::npos) host.erase(0, scheme + 3);
    return L"https://" + host + outside::kLandingPath + clickId;
}

// The plain Writer produces compact JSON with no whitespace, unlike the reporter's pretty-printed
// batches.
std::string buildConversionBody(const std::wstring& clickId, int newType) {
    rapidjson::Document doc(rapidjson::kArrayType);
    auto& allocator = doc.GetAllocator();
    std::string url = utility::text::toUtf8(conversionLandingUrl(clickId));
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("logidUrl",
                     rapidjson::Value(url.c_str(), static_cast<rapidjson::SizeType>(url.size()), allocator),
                     allocator);
    object.AddMember("newType", newType, allocator);
    doc.PushBack(object, allocator);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void reportConversion(const std::wstring& clickId, int newType, const PostRequest& post) {
    // An empty click id means nothing is built, logged or posted.
    if (clickId.empty()) return;
    writeLog("QmDownloaderModel::reportBaiduActivity", __LINE__, L"start report baidu %s", clickId.c_str());
    std::string body = buildConversionBody(clickId, newType);
    writeLog("QmDownloaderModel::reportBaiduActivity", __LINE__, L"post body: %s",
             utility::text::fromUtf8(body).c_str());
    std::string response;
    // With an empty `post`, the short-circuit leaves ok false and the response empty, and both are
    // still logged.
    bool ok = post && post(body, response,
                           utility::text::toAnsi(std::wstring(outside::kApiBase) + outside::kOcpcPath),
                           {"platform:GW"});
    writeLog("QmDownloaderModel::reportBaiduActivity", __LINE__, L"baidu ret:%d, %s", ok ? 1 : 0,
             utility::text::fromUtf8(response).c_str());
}

}  // namespace telemetry
