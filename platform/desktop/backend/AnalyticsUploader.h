#pragma once

// The analytics client of the desktop game: events go into the journal at once (AnalyticsJournal) and a
// worker thread sends them in batches to the server's WriteAnalyticsEvents call, only while sending is
// allowed (the player's consent). A batch that fails stays in the journal and goes again later, after a
// growing pause (and at least the server's Retry-After); an acknowledged batch is marked sent.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "game/services/Analytics.h"
#include "platform/desktop/AnalyticsJournal.h"

namespace hoplark::backend {

struct AnalyticsUploadSettings {
    std::string serverAddress = "http://127.0.0.1:8077";  // "http://host:port[/prefix]"
    std::string titleId = "hoplark";
    std::string installId;  // random per install, not the device id
    std::size_t batchSize = 50;
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds requestTimeout{5000};
    std::chrono::milliseconds batchDelay{1000};   // gathers events into fewer calls
    std::chrono::milliseconds firstRetry{2000};   // doubled after each failure ...
    std::chrono::milliseconds maxRetry{60000};    // ... up to this
};

class AnalyticsUploader final : public AnalyticsClient {
public:
    AnalyticsUploader(platform::desktop::AnalyticsJournal& journal, AnalyticsUploadSettings settings);
    // Stops the worker; an upload in flight is abandoned (it is sent again at the next start).
    ~AnalyticsUploader() override;
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    void start(const std::string& apiKey) override;
    void logEvent(const std::string& name, const AnalyticsTexts& params) override;
    void setSendingAllowed(bool allowed) override;

    // Batches the server acknowledged in this process.
    std::uint64_t batchesSent() const;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace hoplark::backend
