/*
 * Sends journaled analytics events to the server from one background thread. logEvent appends to
 * the journal and wakes the worker, whose loop waits until sending is allowed and something is
 * unsent, lets a short burst gather, and calls sendOne for one batch. sendOne acknowledges the
 * batch in the journal after a 200 reply; after a failure the loop backs off and reads the journal
 * again. The mutex guards the stopping and allowed flags and is released during the HTTP call, so
 * that callers on other threads do not wait for the network.
 */
#include "platform/desktop/backend/AnalyticsUploader.h"

#include <atomic>

#include <httplib.h>

#include "engine/log/Log.h"
#include "platform/desktop/backend/ServerClient.h"

namespace hoplark::backend {
namespace {

constexpr const char* kTag = "Analytics";
// Counted over the events alone; the 4 KiB left below the server's limit have to hold the title
// id, the install id and the JSON around them.
constexpr std::size_t kMaxBatchBytes = 12 * 1024;
// An acknowledgement is a few dozen bytes; an error envelope a few hundred.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

}  // namespace

struct AnalyticsUploader::Worker {
    Worker(platform::desktop::AnalyticsJournal& j, AnalyticsUploadSettings s)
        : journal(j), settings(std::move(s)),
          server(settings.serverAddress, settings.connectTimeout, settings.requestTimeout),
          path(server.pathPrefix + "/Client/WriteAnalyticsEvents") {
        // Started in the constructor's body, when the members that loop uses have been built.
        thread = std::thread([this] { loop(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // Breaks off a request in flight, so that the join below need not wait for its reply.
        server.http->stop();
        thread.join();
    }

    void loop() {
        // With the default settings, failures in a row wait 2, 4, 8, 16, 32 and then 60 seconds; a
        // success goes back to 2.
        std::chrono::milliseconds pause = settings.firstRetry;
        std::unique_lock lock(mutex);
        while (!stopping) {
            wake.wait(lock, [this] { return stopping || (allowed && journal.unsentCount() > 0); });
            if (stopping) break;
            // Let a burst of events gather into one batch (a backlog goes at once).
            if (journal.unsentCount() < settings.batchSize)
                wake.wait_for(lock, settings.batchDelay, [this] { return stopping; });
            // The lock was given up during the delay, so consent may have been withdrawn
            // meanwhile; the flag is read again before anything is sent.
            if (stopping || !allowed) continue;
            lock.unlock();
            int retryAfter = 0;
            const bool ok = sendOne(retryAfter);
            lock.lock();
            if (ok) {
                pause = settings.firstRetry;
                continue;
            }
            // The longer of the two pauses counts, so a missing, zero or negative Retry-After
            // leaves the client's own pause in force. Only stopping ends this wait early, not new
            // events.
            auto wait = std::max(pause, std::chrono::milliseconds(retryAfter * 1000));
            pause = std::min(pause * 2, settings.maxRetry);
            wake.wait_for(lock, wait, [this] { return stopping; });
        }
    }

    // One batch; true when the server acknowledged it.
    bool sendOne(int& retryAfter) {
        const auto events = journal.unsent(settings.batchSize);
        if (events.empty()) return true;
        // The server takes bodies of at most 16 KiB: a batch stops short of that.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        std::size_t bytes = 0;
        std::int64_t lastId = 0;
        for (const auto& e : events) {
            nlohmann::ordered_json item;
            item["Id"] = e["id"];
            item["Name"] = e["name"];
            item["Params"] = e["params"];
            item["Time"] = e.contains("time") ? e["time"] : nlohmann::ordered_json(0);
            // Invalid UTF-8 is replaced because dump would otherwise throw, and an exception
            // leaving the worker thread ends the process. The extra 1 stands for the comma between
            // events.
            const std::size_t size = item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size() + 1;
            // With 12,000 bytes gathered, an event of 300 would pass 12,288 and is left for a
            // later batch. The first event goes in whatever its size, or one large event would
            // block the queue with empty batches.
            if (!list.empty() && bytes + size > kMaxBatchBytes) break;
            bytes += size;
            lastId = e["id"].get<std::int64_t>();
            list.push_back(std::move(item));
        }
        nlohmann::ordered_json body;
        body["TitleId"] = settings.titleId;
        body["InstallId"] = settings.installId;
        body["Events"] = std::move(list);
        const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // The reply is bounded in size and, whole (status line and headers too), by the request timeout.
        httplib::Request request;
        request.method = "POST";
        request.path = path;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = text;
        std::string replyBody;
        bool tooLarge = false;
        // With a receiver set, the body arrives here and not in the response object. Returning
        // false cancels the request, which then also looks like a missing reply, so tooLarge is
        // tested before res below.
        request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
            if (replyBody.size() + length > kMaxReplyBytes) return !(tooLarge = true);
            replyBody.append(data, length);
            return true;
        };
        // Armed right before the send and disarmed right after it, so the deadline covers
        // connecting as well as the whole reply. disarm tells a timeout from other connection
        // errors.
        server.watchdog->arm(std::chrono::steady_clock::now() + settings.requestTimeout);
        auto res = server.http->send(request);
        const bool late = server.watchdog->disarm();
        if (tooLarge) {
            noteFailure("the reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes");
            return false;
        }
        if (!res) {
            noteFailure(late ? std::string("no reply within the request timeout")
                             : "no reply (" + httplib::to_string(res.error()) + ")");
            return false;
        }
        if (res->status != 200) {
            if (res->has_header("Retry-After")) {
                // stoi throws when the header holds a date or other text; retryAfter then keeps
                // its 0. Values above an hour are cut to 3600 seconds.
                try {
                    retryAfter = std::min(3600, std::stoi(res->get_header_value("Retry-After")));
                } catch (const std::exception&) {
                }
            }
            const nlohmann::json reply = nlohmann::json::parse(replyBody, nullptr, false);
            // The server's words: read only when they are text, and escaped and cut for the log.
            auto serverText = [&](const char* key) {
                const auto it = reply.is_object() ? reply.find(key) : reply.end();
                return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            if (res->status == 400 && serverText("error") == "InvalidParams") {
                // Sending it again cannot help: it would hold back every later event for good.
                engine::log::warn(kTag, "the server refused analytics events {} to {}: {}", list.front()["Id"].dump(),
                                  lastId, engine::log::outsideText(serverText("errorMessage")));
                journal.acknowledge(lastId);
                return true;
            }
            const std::string message = serverText("errorMessage");
            std::string why = !message.empty() ? engine::log::outsideText(message)
                                               : std::string("HTTP ") + std::to_string(res->status);
            noteFailure(why);
            return false;
        }
        journal.acknowledge(lastId);
        sent.fetch_add(1);
        if (failing) engine::log::info(kTag, "analytics events reach the server again");
        failing = false;
        return true;
    }

    void noteFailure(const std::string& why) {
        if (!failing) engine::log::warn(kTag, "analytics events wait in the journal: {}", why);
        failing = true;  // said once per outage
    }

    platform::desktop::AnalyticsJournal& journal;
    AnalyticsUploadSettings settings;
    ServerClient server;
    std::string path;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool allowed = false;
    // Touched by the worker thread alone, hence no lock.
    bool failing = false;
    std::atomic<std::uint64_t> sent{0};
    std::thread thread;
};

AnalyticsUploader::AnalyticsUploader(platform::desktop::AnalyticsJournal& journal, AnalyticsUploadSettings settings)
    : worker_(std::make_unique<Worker>(journal, std::move(settings))) {}

// Defined here, where Worker is a complete type, as unique_ptr needs in order to delete it.
AnalyticsUploader::~AnalyticsUploader() = default;

// The key is not used, and the worker has been running since construction; this call just logs the
// backlog.
void AnalyticsUploader::start(const std::string&) {
    engine::log::debug(kTag, "analytics client started; {} events wait to be sent", worker_->journal.unsentCount());
}

void AnalyticsUploader::logEvent(const std::string& name, const AnalyticsTexts& params) {
    worker_->journal.append(name, params);
    { std::lock_guard lock(worker_->mutex); }  // the worker is waiting or has not checked yet: no lost wake-up
    worker_->wake.notify_all();
}

void AnalyticsUploader::setSendingAllowed(bool allowed) {
    {
        std::lock_guard lock(worker_->mutex);
        // An unchanged value needs no wake-up. Withdrawing consent does not break off a batch
        // already being sent; it holds back the next one.
        if (worker_->allowed == allowed) return;
        worker_->allowed = allowed;
    }
    worker_->wake.notify_all();
}

std::uint64_t AnalyticsUploader::batchesSent() const { return worker_->sent.load(); }

}  // namespace hoplark::backend
