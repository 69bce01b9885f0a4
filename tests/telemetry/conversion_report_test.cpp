/*
 * Checks the conversion report. buildConversionBody puts the click id into the website's URL
 * inside a one-element JSON array with the type, and reportConversion posts it through the
 * injected PostRequest only for a non-empty click id, logging the start and the answer.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "config/outside_components.h"
#include "telemetry/conversion_report.h"
#include "utility/text.h"

using namespace testing_support;

TEST(ConversionReport, BodyIsOneCompactObjectWithTheClickIdUnchanged) {
    std::string host = utility::text::toUtf8(outside::kWebsiteBase);
    host.erase(0, host.find("://") + 3);
    // The ampersand and the space pass through as they are: the click id is not URL-encoded.
    EXPECT_EQ(telemetry::buildConversionBody(L"ab&c d", 5),
              "[{\"logidUrl\":\"https://" + host + "/?n=6120&bd_vid=ab&c d\",\"newType\":5}]");
    // JSON escaping is the writer's.
    EXPECT_EQ(telemetry::buildConversionBody(L"q\"\\", 4),
              "[{\"logidUrl\":\"https://" + host + "/?n=6120&bd_vid=q\\\"\\\\\",\"newType\":4}]");
}

TEST(ConversionReport, PostsOnlyWithAClickId) {
    int calls = 0;
    std::string url;
    std::vector<std::string> headers;
    telemetry::PostRequest post = [&](const std::string&, std::string& response, const std::string& u,
                                      const std::vector<std::string>& h) {
        ++calls;
        url = u;
        headers = h;
        response = "{\"ok\":1}";
        return true;
    };
    {
        // An empty click id makes no call and writes no log line at all.
        LogCapture log;
        telemetry::reportConversion(L"", 5, post);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(log.lines().empty());
    }
    // A new capture clears the lines of the one before.
    LogCapture log;
    telemetry::reportConversion(L"click1", 4, post);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(url, utility::text::toAnsi(outside::kApiBase) + "/common/baidu/ocpc");
    EXPECT_EQ(headers, std::vector<std::string>{"platform:GW"});
    EXPECT_TRUE(log.contains(L"start report baidu click1"));
    EXPECT_TRUE(log.contains(L"baidu ret:1, {\"ok\":1}"));
}
