#pragma once
// Talks to the stand-in for the maker's services (tools/maker_standin.py)
// over plain loopback sockets, so the clients under test are not involved:
// chooses its answers and reads the requests it recorded.
#include <string>
#include <utility>
#include <vector>

namespace testing_support::standin {

// "https://127.0.0.1:port" and "http://127.0.0.1:port" of the running stand-in.
std::string httpsBase();
std::string httpBase();
// The same services over HTTPS with a self-signed, expired certificate.
std::string untrustedBase();
// The same services over HTTPS with a certificate of the trusted test CA
// that names another host.
std::string wrongHostBase();

// POST /_control/<name>; true on a 200 answer, whose body goes to `answer`.
bool control(const std::string& name, const std::string& body = "", std::string* answer = nullptr);
// Forgets routes and records, and lets silent connections go.
bool reset();
// A route as the stand-in's JSON (see the tool's usage text).
bool route(const std::string& json);
// Serves the local file (a Windows path on Wine's Z: drive) at `path`, with
// the route's further members given as JSON text ("" or ",\"mode\":...").
bool serveFile(const std::string& path, const std::wstring& file, const std::string& more = "");

struct Request {
    std::string method;
    std::string path;
    std::string query;
    std::string scheme;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // All values of a header, matched case-insensitively.
    std::vector<std::string> header(const std::string& name) const;
};
// Recorded requests whose path starts with `pathPrefix`, oldest first.
std::vector<Request> requests(const std::string& pathPrefix);

// JSON string literal of `text` (quoted, escaped), for building routes.
std::string quote(const std::string& text);

}  // namespace testing_support::standin
