/*
 * A single thread takes calls off a queue, posts each as JSON and passes the outcome to the call's
 * callback. enqueue() wakes the thread, loop() takes one call at a time, and run() performs it
 * without holding the mutex, so callbacks may enqueue further calls. The mutex guards the queue
 * and the in-flight and stopping flags. Shutdown sets stopping first, then keeps aborting the
 * connection until the thread reports its end.
 */
#include "platform/desktop/backend/JsonCallQueue.h"

#include "engine/log/Log.h"
#include "platform/desktop/backend/ServerClient.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <httplib.h>

namespace hoplark::backend {
namespace {

using nlohmann::json;

} // namespace

struct JsonCallQueue::Worker {
    explicit Worker(const JsonCallSettings& settings)
        : settings(settings), server(settings.serverAddress, settings.connectTimeout, settings.requestTimeout) {
        server.http->set_tcp_nodelay(true);
        // Started in the constructor body, once every member exists, since loop() uses the mutex,
        // queue and server at once.
        thread = std::thread([this] { loop(); });
    }

    ~Worker() {
        {
            // Setting the flag under the lock keeps the worker from missing the wake-up between
            // testing its condition and going to sleep.
            std::lock_guard lock(mutex);
            stopping = true;
            queue.clear();
        }
        wake.notify_all();
        // A call may be between its stop check and its first byte; keep aborting until the thread ends.
        while (!finished.load()) {
            server.http->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        thread.join();
    }

    void enqueue(Call call) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            queue.push_back(std::move(call));
        }
        wake.notify_one();
    }

    void loop() {
        while (true) {
            Call call;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                // Tested before the queue is touched: on shutdown the wait can end with the queue
                // empty, where front() would be undefined.
                if (stopping) break;
                call = std::move(queue.front());
                queue.pop_front();
                // Set under the same lock as the pop, so outstanding() never sees the call in
                // neither place. It is cleared after run() returns, so a done callback still finds
                // its own call counted.
                inFlight = true;
            }
            run(call);
            std::lock_guard lock(mutex);
            inFlight = false;
        }
        finished.store(true);
    }

    void run(const Call& call) {
        std::vector<std::pair<std::string, std::string>> extra;
        if (call.prepare && !call.prepare(extra)) return;
        httplib::Request request;
        request.method = "POST";
        request.path = server.pathPrefix + call.path;
        request.headers = {{"User-Agent", settings.userAgent}, {"Content-Type", "application/json"}};
        // Headers form a multimap: a name already set above gains a second entry, it is not
        // replaced.
        for (auto& [name, value] : extra)
            request.headers.emplace(name, value);
        // Invalid UTF-8 in a string is written as the replacement character; the default handler
        // would throw, and an exception leaving this thread ends the process.
        request.body = call.body.dump(-1, ' ', false, json::error_handler_t::replace);
        // Taken before sending, so connecting and writing use up the same time budget as the
        // reply.
        const auto started = std::chrono::steady_clock::now();
        std::string body;
        bool tooLarge = false;
        bool tooLate = false;
        request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
            // Checked before appending, so body never exceeds the limit; a reply of exactly
            // maxReplyBytes is accepted.
            if (body.size() + length > settings.maxReplyBytes) {
                tooLarge = true;
                return false;
            }
            if (std::chrono::steady_clock::now() - started > settings.requestTimeout) {
                tooLate = true;
                return false;
            }
            body.append(data, length);
            return true;
        };
        // The whole reply (status line and headers too) must be in by the deadline.
        server.watchdog->arm(started + settings.requestTimeout);
        const auto reply = server.http->send(request);
        const bool aborted = server.watchdog->disarm();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        {
            std::lock_guard lock(mutex);
            // An aborted call looks like a connection error, so shutdown is checked before any
            // outcome is built, and done is skipped.
            if (stopping) return;
        }
        JsonReply out;
        out.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        // Refusing a chunk also makes send() fail, so this must precede the test of reply. Status
        // stays 0 here.
        if (tooLarge) {
            out.failure = "InvalidReply";
            out.failureMessage =
                "The server's reply is larger than " + std::to_string(settings.maxReplyBytes) + " bytes.";
        } else if (!reply) {
            const auto error = reply.error();
            tooLate = tooLate || aborted;
            // A read error counts as a timeout if the full time has passed. With a 10000 ms limit,
            // a connection dropped after 200 ms is a ConnectionError.
            const bool timedOut = tooLate || error == httplib::Error::ConnectionTimeout ||
                                  (error == httplib::Error::Read && elapsed >= settings.requestTimeout);
            out.failure = timedOut ? "Timeout" : "ConnectionError";
            out.failureMessage = "No reply from " + settings.serverAddress + ": " +
                                 (tooLate ? std::string("the reply was still arriving at the request timeout")
                                          : httplib::to_string(error));
        } else {
            out.status = reply->status;
            out.retryAfter = reply->get_header_value("Retry-After");
            engine::log::debug("HTTP", "{} answered {} in {} ms", call.name, reply->status, out.elapsedMs);
            // With exceptions off, malformed or empty text gives a discarded value, which fails
            // the object test and is reset to null. The HTTP status does not decide failure: a 404
            // carrying a JSON object counts as answered.
            out.envelope = json::parse(body, nullptr, false);
            if (!out.envelope.is_object()) {
                out.envelope = json();
                out.failure = "InvalidReply";
                out.failureMessage = "The server's reply is not a JSON object.";
            }
        }
        // Runs on the worker, so a slow callback delays the calls behind it. It must not destroy
        // the queue, whose destructor waits for this very thread.
        if (call.done) call.done(out);
    }

    JsonCallSettings settings;
    ServerClient server;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Call> queue;
    bool inFlight = false;
    bool stopping = false;
    // Atomic because the destructor polls it without the mutex while it repeats the abort.
    std::atomic<bool> finished{false};
    std::thread thread;
};

// The worker is built from settings_, not from the moved-from parameter; this relies on settings_
// being declared before worker_.
JsonCallQueue::JsonCallQueue(JsonCallSettings settings)
    : settings_(std::move(settings)), worker_(std::make_unique<Worker>(settings_)) {}

JsonCallQueue::~JsonCallQueue() = default;

void JsonCallQueue::enqueue(Call call) { worker_->enqueue(std::move(call)); }

std::size_t JsonCallQueue::outstanding() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->queue.size() + (worker_->inFlight ? 1 : 0);
}

} // namespace hoplark::backend
