/*
 * Turns named service calls into POST-style jobs on a backend call queue and brings each answer
 * back through the dispatcher. An answer is first reduced to a ServiceReply, where status 0 stands
 * for "nothing usable came", and then posted as a value. The closures share a small block of flags
 * with the transport, so a reply that arrives after the transport is gone is counted off and
 * dropped.
 */
#include "platform/desktop/gameservices/ServiceTransport.h"

#include "engine/core/Dispatcher.h"
#include "platform/desktop/backend/JsonCallQueue.h"

#include <atomic>
#include <charconv>

namespace hoplark::gameservices {
namespace {

// Gives an empty string for a missing key, for a value that is not a string, and for an envelope
// that is not an object.
std::string textField(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

ServiceReply replyOf(const backend::JsonReply& r) {
    ServiceReply out;
    if (!r.answered()) {
        out.status = 0;
        out.error = r.failure;
        out.message = r.failureMessage;
        return out;
    }
    out.status = r.status;
    int seconds = 0;
    // The whole header must be a positive number: "30" gives 30, while "30s", "0", an empty string
    // or an HTTP date leave the delay at 0. Read before the status is looked at, so refusals carry
    // it too.
    const auto [end, ec] = std::from_chars(r.retryAfter.data(), r.retryAfter.data() + r.retryAfter.size(), seconds);
    if (ec == std::errc{} && end == r.retryAfter.data() + r.retryAfter.size() && seconds > 0)
        out.retryAfterSeconds = seconds;
    if (r.status != 200) {
        out.error = textField(r.envelope, "error");
        if (out.error.empty()) out.error = "HttpError";
        out.message = textField(r.envelope, "errorMessage");
        // Some refusals carry what the caller needs next (a refused stale upload: the current copy).
        if (const auto data = r.envelope.find("data"); data != r.envelope.end() && data->is_object())
            out.data = *data;
        return out;
    }
    const auto data = r.envelope.find("data");
    if (data == r.envelope.end() || !data->is_object()) {
        // A 200 without a data object becomes status 0, so callers treat it as unreachable and not
        // as a success with empty data.
        out.status = 0;
        out.error = "InvalidReply";
        out.message = "The server's reply has no data.";
        return out;
    }
    out.data = *data;
    return out;
}

} // namespace

struct HttpServiceTransport::Impl {
    // Held by shared_ptr because posted closures can outlive Impl and still need both fields.
    struct Shared {
        std::atomic<bool> alive{true};
        std::atomic<std::size_t> outstanding{0};
    };
    Impl(const HttpServiceSettings& s, engine::Dispatcher& dispatcher)
        : dispatcher(dispatcher), shared(std::make_shared<Shared>()),
          calls(backend::JsonCallSettings{s.serverAddress, s.connectTimeout, s.requestTimeout, s.maxReplyBytes,
                                          "hoplark-game-services"}) {}
    // The body runs before the members are destroyed, so replies are already being dropped while
    // the queue shuts down.
    ~Impl() { shared->alive.store(false); }

    engine::Dispatcher& dispatcher;
    std::shared_ptr<Shared> shared;
    backend::JsonCallQueue calls;  // last: its worker ends before the rest goes
};

// impl_ is built from settings_, which works because settings_ is declared first in the class.
HttpServiceTransport::HttpServiceTransport(HttpServiceSettings settings, engine::Dispatcher& dispatcher)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>(settings_, dispatcher)) {}

HttpServiceTransport::~HttpServiceTransport() = default;

void HttpServiceTransport::call(const std::string& name, nlohmann::json body, const std::string& ticket,
                                std::function<void(const ServiceReply&)> onReply) {
    backend::JsonCallQueue::Call c;
    c.name = name;
    c.path = "/Services/" + name;
    c.body = std::move(body);
    if (!ticket.empty())
        c.prepare = [ticket](std::vector<std::pair<std::string, std::string>>& headers) {
            headers.emplace_back("X-Authorization", ticket);
            return true;
        };
    // Raised before the call is queued: a quick reply could otherwise lower the unsigned count
    // below zero.
    impl_->shared->outstanding.fetch_add(1);
    c.done = [shared = impl_->shared, &dispatcher = impl_->dispatcher,
              onReply = std::move(onReply)](const backend::JsonReply& r) {
        // The reply is converted here, since r is only a reference and the posted closure runs
        // later.
        dispatcher.post([shared, onReply, reply = replyOf(r)] {
            // Lowered before onReply runs, so a callback that asks outstanding() no longer sees
            // its own call.
            shared->outstanding.fetch_sub(1);
            if (shared->alive.load() && onReply) onReply(reply);
        });
    };
    impl_->calls.enqueue(std::move(c));
}

std::size_t HttpServiceTransport::outstanding() const { return impl_->shared->outstanding.load(); }

} // namespace hoplark::gameservices
