#include "support/standin_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support::standin {

std::string httpsBase() { return ZV_STANDIN_HTTPS_VALUE; }
std::string httpBase() { return ZV_STANDIN_HTTP_VALUE; }
std::string untrustedBase() { return ZV_STANDIN_UNTRUSTED_VALUE; }
std::string wrongHostBase() { return ZV_STANDIN_WRONGHOST_VALUE; }

namespace {

// A stand-in that stops answering fails the request in this time instead
// of holding the test.
constexpr DWORD kExchangeTimeoutMs = 15000;

int httpPort() {
    std::string base = httpBase();
    // Takes the text after the last colon: a base ending in ":8080" gives 8080, and atoi yields 0
    // if no digits follow.
    return std::atoi(base.substr(base.rfind(':') + 1).c_str());
}

bool exchange(const std::string& method, const std::string& target, const std::string& body,
              std::string& answer) {
    WSADATA wsa;
    if (WSAStartup(0x0202, &wsa) != 0) return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    bool ok = false;
    if (s != INVALID_SOCKET) {
        const DWORD bound = kExchangeTimeoutMs;
        // Both timeouts make a stalled connect, send or recv fail instead of blocking the test.
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&bound), sizeof(bound));
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&bound), sizeof(bound));
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<u_short>(httpPort()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            // "Connection: close" makes the server end the stream, which is what stops the recv
            // loop (0 on close, -1 on error or timeout).
            std::string message = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            // A send that writes fewer bytes than the message counts as failure.
            if (send(s, message.data(), static_cast<int>(message.size()), 0) == static_cast<int>(message.size())) {
                std::string reply;
                char buffer[8192];
                int got;
                while ((got = recv(s, buffer, sizeof(buffer), 0)) > 0) reply.append(buffer, got);
                std::size_t split = reply.find("\r\n\r\n");
                // Success means only a 200 status line; the body after the first blank line is
                // returned either way, or empty when there is no blank line.
                ok = reply.compare(0, 12, "HTTP/1.1 200") == 0 || reply.compare(0, 12, "HTTP/1.0 200") == 0;
                answer = split == std::string::npos ? "" : reply.substr(split + 4);
            }
        }
        closesocket(s);
    }
    WSACleanup();
    return ok;
}

std::string member(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    // A missing or non-string member reads as an empty string; the explicit length keeps embedded
    // nulls.
    if (it == object.MemberEnd() || !it->value.IsString()) return "";
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

}  // namespace

bool control(const std::string& name, const std::string& body, std::string* answer) {
    std::string reply;
    // Only a bodiless "ping" is a GET; everything else, a ping with a body included, is a POST.
    // `answer` is set even on failure.
    bool ok = exchange(body.empty() && name == "ping" ? "GET" : "POST", "/_control/" + name, body, reply);
    if (answer) *answer = reply;
    return ok;
}

bool reset() { return control("reset"); }

bool route(const std::string& json) { return control("route", json); }

bool serveFile(const std::string& path, const std::wstring& file, const std::string& more) {
    // The stand-in runs on the Unix side, where Wine's Z: drive is "/".
    if (file.size() < 3 || (file[0] != L'Z' && file[0] != L'z') || file[1] != L':') return false;
    std::string local;
    for (wchar_t c : file.substr(2)) {
        if (c > 0x7F) return false;  // test files have plain names
        local += c == L'\\' ? '/' : static_cast<char>(c);
    }
    return route("{\"path\":" + quote(path) + ",\"file\":" + quote(local) + more + "}");
}

std::vector<std::string> Request::header(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        // Case-insensitive match; every value is returned in order, and none gives an empty
        // vector.
        if (_stricmp(key.c_str(), name.c_str()) == 0) values.push_back(value);
    }
    return values;
}

std::vector<Request> requests(const std::string& pathPrefix) {
    std::vector<Request> found;
    std::string reply;
    // `pathPrefix` goes into the query as given, so the caller passes text already valid there;
    // any failure gives an empty list.
    if (!exchange("GET", "/_control/requests?path=" + pathPrefix, "", reply)) return found;
    rapidjson::Document doc;
    doc.Parse(reply.c_str(), reply.size());
    if (!doc.IsArray()) return found;
    for (const auto& item : doc.GetArray()) {
        Request r;
        r.method = member(item, "method");
        r.path = member(item, "path");
        r.query = member(item, "query");
        r.scheme = member(item, "scheme");
        r.body = member(item, "body");
        auto headers = item.FindMember("headers");
        if (headers != item.MemberEnd() && headers->value.IsArray()) {
            for (const auto& pair : headers->value.GetArray()) {
                // Only two-string pairs are kept; anything else in the list is skipped.
                if (pair.IsArray() && pair.Size() == 2 && pair[0].IsString() && pair[1].IsString())
                    r.headers.emplace_back(pair[0].GetString(), pair[1].GetString());
            }
        }
        found.push_back(std::move(r));
    }
    return found;
}

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace testing_support::standin
