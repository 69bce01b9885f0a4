#pragma once
// Collects what the event reporter posts, for the model's tests.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "telemetry/ZvReporter.h"

struct SentEvent {
    std::string key;
    std::string failureReason;  // "properties"."failure_reason", if any
    bool emptyProperties;
};

class ReportCapture {
public:
    // Points the process-wide reporter at this capture (started once).
    static ReportCapture& instance() {
        static ReportCapture* capture = [] {
            auto* c = new ReportCapture();
            ZvReporter::instance().setPoster([c](const std::string& body, std::string& response,
                                                 const std::string&, const std::vector<std::string>&) {
                std::lock_guard<std::mutex> hold(c->lock_);
                c->bodies_.push_back(body);
                response = "ok";
                c->arrived_.notify_all();
                return true;
            });
            ZvReporter::instance().init(L"402511", L"machine");
            return c;
        }();
        return *capture;
    }

    // Flushes and returns the events of every batch sent since the last call.
    // A marker event closes the batch, so nothing is waited for in vain.
    std::vector<SentEvent> take() {
        ZvReporter::instance().report(kMarker);
        ZvReporter::instance().flush();
        std::unique_lock<std::mutex> hold(lock_);
        arrived_.wait_for(hold, std::chrono::seconds(10), [&] {
            return !bodies_.empty() && bodies_.back().find("zz_marker") != std::string::npos;
        });
        std::vector<SentEvent> events;
        for (const std::string& body : bodies_) {
            rapidjson::Document doc;
            doc.Parse(body.c_str());
            for (const auto& e : doc.GetArray()) {
                const auto& props = e["properties"];
                SentEvent sent{e["eventKey"].GetString(), "", props.ObjectEmpty()};
                if (props.HasMember("failure_reason")) sent.failureReason = props["failure_reason"].GetString();
                if (sent.key != "zz_marker") events.push_back(sent);
            }
        }
        bodies_.clear();
        return events;
    }

    static std::vector<std::string> keys(const std::vector<SentEvent>& events) {
        std::vector<std::string> out;
        for (const SentEvent& e : events) out.push_back(e.key);
        return out;
    }

private:
    static constexpr wchar_t kMarker[] = L"zz_marker";
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::string> bodies_;
};
