#pragma once
// How the telemetry posts a body: the HTTPS client's POST, handed in by the
// installer at start-up so this code stays free of the network layer.
#include <functional>
#include <string>
#include <vector>

namespace telemetry {

// body (UTF-8), response (out, untouched on failure), URL (ANSI code page),
// extra header lines -> true when the transfer completed.
using PostRequest = std::function<bool(const std::string& body, std::string& response,
                                       const std::string& url, const std::vector<std::string>& headers)>;

}  // namespace telemetry
