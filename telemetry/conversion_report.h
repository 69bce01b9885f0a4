#pragma once
// The advertising conversion report: tells the maker's service how far a
// visitor who came from an advertisement click got.
#include <string>

#include "telemetry/post_request.h"

namespace telemetry {

enum ConversionStage { kConversionInstalled = 4, kConversionDownloadStarted = 5 };

// "https://" + website host + "/?n=6120&bd_vid=" + the click id, unchanged.
std::wstring conversionLandingUrl(const std::wstring& clickId);
// Compact JSON: [{"logidUrl":"...","newType":N}].
std::string buildConversionBody(const std::wstring& clickId, int newType);
// Posts the report when there is a click id; the outcome is only logged.
void reportConversion(const std::wstring& clickId, int newType, const PostRequest& post);

}  // namespace telemetry
