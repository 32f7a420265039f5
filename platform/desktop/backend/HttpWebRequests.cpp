/*
 * Runs each HTTP GET on its own thread and lets the caller poll for the outcome. Creating a
 * request starts the thread, which gathers the reply in local strings, then publishes them under a
 * mutex and raises a done flag. The request object and its thread share that outcome through a
 * shared_ptr, so either may go away first. Callers wait for isDone(), then look at error() before
 * using body().
 */
#include "platform/desktop/backend/HttpWebRequests.h"

#include "platform/desktop/backend/CallWatchdog.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace hoplark::backend {

namespace {

// Until done is set both strings read as empty, so an empty error means success once done is true,
// not before.
struct Outcome {
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::string error, body;
};

class ThreadRequest final : public WebRequest {
  public:
    ThreadRequest(const std::string& url, std::chrono::milliseconds timeout) : outcome_(std::make_shared<Outcome>()) {
        // The lambda copies the shared_ptr, the URL and the timeout and does not capture this,
        // which is what lets the destructor detach a running thread.
        thread_ = std::thread([outcome = outcome_, url, timeout] { fetch(*outcome, url, timeout); });
    }
    ~ThreadRequest() override {
        // A request still waiting is left to end on its own (within its timeout); it owns what it writes to.
        if (outcome_->done) thread_.join();
        else thread_.detach();
    }
    bool isDone() const override { return outcome_->done; }
    std::string error() const override {
        std::lock_guard lock(outcome_->mutex);
        return outcome_->error;
    }
    std::string body() const override {
        std::lock_guard lock(outcome_->mutex);
        return outcome_->body;
    }

  private:
    static void fetch(Outcome& out, const std::string& url, std::chrono::milliseconds timeout) {
        std::string error, body;
        const auto scheme = url.find("://");
        const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
        const auto slash = url.find('/', hostStart);
        std::string base = slash == std::string::npos ? url : url.substr(0, slash);
        const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
        if (scheme == std::string::npos) base = "http://" + base;
        try {
            // Declared before the watchdog, so it is destroyed after it; the watchdog's callback
            // holds a reference to this client.
            httplib::Client http(base);
            // The setters take whole seconds plus the remainder in microseconds: 2500 ms becomes 2
            // and 500000.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
            http.set_connection_timeout(seconds.count(), micros.count());
            http.set_read_timeout(seconds.count(), micros.count());
            http.set_write_timeout(seconds.count(), micros.count());
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            bool tooLarge = false, late = false;
            httplib::Headers headers = {{"User-Agent", "hoplark"}};
            // The client's timeouts are per read: the watchdog holds the whole reply (status line and
            // headers too) to the deadline.
            CallWatchdog watchdog([&http] { http.stop(); });
            watchdog.arm(deadline);
            auto reply = http.Get(path, headers, [&](const char* data, size_t length) {
                if (std::chrono::steady_clock::now() > deadline) return !(late = true);
                // The assignment yields true, so its negation both sets the flag and returns
                // false, which cancels the transfer. With 65000 bytes held, a chunk of 600 would
                // make 65600, over the 65536 limit.
                if (body.size() + length > HttpWebRequests::kMaxBody) return !(tooLarge = true);
                body.append(data, length);
                return true;
            });
            late = watchdog.disarm() || late;
            // The flags come first because a cancelled transfer also leaves reply empty, with a
            // library error that would hide the real cause.
            if (tooLarge) error = "the reply is larger than " + std::to_string(HttpWebRequests::kMaxBody) + " bytes";
            else if (late || std::chrono::steady_clock::now() > deadline) error = "timed out";
            else if (!reply) error = httplib::to_string(reply.error());
            else if (reply->status < 200 || reply->status >= 300) error = "HTTP/1.1 " + std::to_string(reply->status);
        } catch (const std::exception& ex) {
            error = ex.what();
        }
        // The body is published on failure too: it may be partial, or the page sent with a 404.
        std::lock_guard lock(out.mutex);
        out.error = std::move(error);
        out.body = std::move(body);
        out.done = true;
    }

    std::shared_ptr<Outcome> outcome_;
    std::thread thread_;
};

} // namespace

std::unique_ptr<WebRequest> HttpWebRequests::get(const std::string& url, std::chrono::milliseconds timeout) {
    return std::make_unique<ThreadRequest>(url, timeout);
}

} // namespace hoplark::backend
