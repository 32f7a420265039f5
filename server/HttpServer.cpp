/*
 * Accepts TCP connections, reads HTTP/1 requests within fixed limits, passes them to the hooks and
 * writes the replies. The acceptor hands each socket to one of several single-threaded I/O
 * contexts in turn, where the connection loops from waiting through reading, handling and writing
 * back to waiting. Pending operations hold the connection by shared pointer, and its destructor
 * gives back its places in the server's counts. bind must come before serve, which blocks until
 * stop has been called and the last connection is gone; stop lets running requests finish within
 * the drain time.
 */
#include "server/HttpServer.h"

#include "server/Text.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <spdlog/spdlog.h>

namespace hoplark::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using ErrorCode = beast::error_code;

// Caps the write deadline of replies sent while stopping, so that a client that does not read
// cannot hold up the drain for the full write timeout.
constexpr auto kDrainWriteTimeout = std::chrono::seconds(2);
constexpr auto kLingerTimeout = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 256 * 1024;
constexpr std::size_t kMaxRefusing = 1024;

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for negative values, which a plain char
               // above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once only: "%41" gives 4 * 16 + 1 = 65, "A", while "%2541" gives "%41". A '%' without
// two hex digits after it stays as it is, and '+' is not turned into a space.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The key a client's connections are counted under: its address, or its /64 for IPv6.
std::string addressKey(const asio::ip::address& address) {
    if (address.is_v6()) {
        const auto v6 = address.to_v6();
        // A dual-stack listener reports IPv4 clients as mapped IPv6 addresses. Without this step
        // they would all share one /64 and so one connection count.
        if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
        auto bytes = v6.to_bytes();
        // Clears bytes 8 to 15, the host half, so that one client cannot get round the cap by
        // changing addresses within its own /64.
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return asio::ip::address_v6(bytes).to_string() + "/64";
    }
    return address.to_string();
}

std::string peerText(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

} // namespace

class Connection;

// State shared by the acceptor and all connections. The atomics may be read from any thread,
// `mutex` guards the two maps, and the acceptor, the timers, nextContext and lastIdleSweep are
// used on `control` once serving. `cap` is set by bind before serve starts. The members from
// contexts to the timers are built from one another, so their declaration order matters.
struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    Impl(HttpLimits l, HttpHooks h) : limits(std::move(l)), hooks(std::move(h)) {}

    HttpLimits limits;
    HttpHooks hooks;
    // One I/O context per thread, each run by its own thread: a connection lives on one of them, so its
    // handlers never meet a lock or another thread. The first also runs the acceptor and the timers of
    // the server as a whole (`control`).
    std::vector<std::unique_ptr<asio::io_context>> contexts = [this] {
        std::vector<std::unique_ptr<asio::io_context>> all;
        for (int i = 0; i < std::max(1, limits.threads); ++i)
            all.push_back(std::make_unique<asio::io_context>(1));
        return all;
    }();
    // Keep run() from returning while a context has no connection to work on; finish drops them.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards = [this] {
        std::vector<asio::executor_work_guard<asio::io_context::executor_type>> all;
        for (auto& c : contexts)
            all.push_back(asio::make_work_guard(*c));
        return all;
    }();
    asio::io_context& ioc = *contexts.front();
    asio::strand<asio::io_context::executor_type> control = asio::make_strand(ioc);
    std::size_t nextContext = 0;
    tcp::acceptor acceptor{control};
    asio::steady_timer acceptRetry{control};
    asio::steady_timer drainTimer{control};
    std::atomic<bool> stopping{false};
    std::atomic<bool> served{false};
    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> refusing{0};
    std::size_t cap = 0;
    SteadyClock::time_point lastIdleSweep{};

    std::mutex mutex;
    std::unordered_map<std::string, std::size_t> perAddress;
    // Weak pointers, so the registry does not keep a connection alive. The raw key lets the
    // destructor remove its entry when the weak pointer has already expired.
    std::unordered_map<Connection*, std::weak_ptr<Connection>> live;

    // True from three quarters of the cap on: with a cap of 832, from 624 open connections.
    // Replies then stop keeping connections alive, and onAccept sweeps out idle ones.
    bool underPressure() const { return open.load() * 4 >= cap * 3; }

    void startAccept();
    void onAccept(ErrorCode ec, tcp::socket socket);
    void refuseConnection(tcp::socket socket, std::string_view kind);
    void closeIdle();
    void closeAll();
    void connectionClosed(Connection* connection, const std::string& key);
    void beginStop();
    // Lets the I/O threads return once nothing is open any more.
    void finish() {
        // Called on `control`. With the guards gone, each run() returns as soon as its context has
        // no pending work left.
        if (open.load() == 0) {
            for (auto& guard : guards)
                guard.reset();
        }
    }
};

// One client connection. All of its work runs on its own strand, one request at a time, so pipelined
// requests are answered in the order they came.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // Only Idle may be closed by a sweep, and Handling is spared even at the end of a drain, since
    // its reply is still to come. Closing means the reply is out and input is being discarded;
    // Closed is final.
    enum class State { Idle, Reading, Handling, Writing, Closing, Closed };

    // The buffer is bounded by the largest request any path may send, headers and body together,
    // plus 8 KiB. The other limits are applied per request, in readRequest and onHeader.
    Connection(std::shared_ptr<HttpServer::Impl> server, tcp::socket socket, std::string peer, std::string key)
        : server_(std::move(server)), stream_(std::move(socket)), peer_(std::move(peer)), key_(std::move(key)),
          buffer_(server_->limits.maxHeaderBytes +
                  std::max(server_->limits.maxBodyBytes,
                           server_->limits.largeBodyPaths.empty() ? 0 : server_->limits.largeBodyBytes) +
                  8192) {}

    // Runs when the last pending operation or posted task lets go of the connection. onAccept must
    // therefore have counted the connection in `open` and perAddress before creating it.
    ~Connection() { server_->connectionClosed(this, key_); }

    void start() {
        ErrorCode ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        waitForRequest();
    }

    // Posted from other threads: drop the connection if it is between requests. A connection that has not
    // sent its first request yet is a new client, not an idle one (its deadline applies as usual).
    void closeIfIdle() {
        if (state_ == State::Idle && (served_ > 0 || server_->stopping.load())) close();
    }
    // At the end of a drain: everything but a request being handled goes.
    void closeUnlessHandling() {
        if (state_ != State::Handling) close();
    }

    asio::any_io_executor executor() { return stream_.get_executor(); }

  private:
    const HttpLimits& limits() const { return server_->limits; }
    std::size_t largestBody() const {
        return std::max(limits().maxBodyBytes, limits().largeBodyPaths.empty() ? 0 : limits().largeBodyBytes);
    }

    void waitForRequest() {
        if (server_->stopping.load()) return lingerClose();
        // Bytes left over from the last read are the start of a pipelined request. Waiting for the
        // socket here could stall, as the client may send nothing more until it is answered.
        if (buffer_.size() > 0) return readRequest();
        state_ = State::Idle;
        stream_.expires_after(limits().keepAliveIdle);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](ErrorCode ec, std::size_t n) {
                                    // Covers the idle timeout and a client that hung up: no
                                    // request has begun, so there is nothing to reply to.
                                    if (ec || n == 0) return self->close();
                                    self->buffer_.commit(n);
                                    self->readRequest();
                                });
    }

    void readRequest() {
        state_ = State::Reading;
        // The clock for the exchanged hook starts here, after the first bytes came in, so idle
        // time between requests is not counted.
        started_ = SteadyClock::now();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        // The largest any path accepts: the header's own check of Content-Length runs against this; the
        // limit of the request's path is applied once its header is read (onHeader).
        parser_->body_limit(largestBody());
        // One deadline for the whole request: neither onHeader nor readBody renews it, so sending
        // the body slowly does not gain a client more time.
        stream_.expires_after(limits().requestTimeout);
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](ErrorCode ec, std::size_t) {
            self->onHeader(ec);
        });
    }

    // Maps a read error to the reply it deserves; false when the connection should just close.
    bool refuseReadError(ErrorCode ec) {
        // The specific errors must be tested first: they belong to the same category as the
        // general parse errors below and would otherwise all become 400.
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            refuse(431, "HeadersTooLarge", "The request headers are larger than the server accepts.",
                   "header_too_large");
        } else if (ec == http::error::body_limit) {
            refuse(413, "RequestTooLarge", "The request body is larger than the server accepts.", "body_too_large");
        } else if (ec == beast::error::timeout) {
            // A timeout is counted but gets no reply; the caller closes the connection.
            if (server_->hooks.refused) server_->hooks.refused("request_timeout");
            return false;
        } else if (ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
                   ec != http::error::end_of_stream && ec != http::error::partial_message &&
                   ec != http::error::need_more) {
            refuse(400, "InvalidRequest", "The request could not be understood.", "bad_request");
        } else {
            return false;
        }
        return true;
    }

    void onHeader(ErrorCode ec) {
        if (ec) {
            if (!refuseReadError(ec)) close();
            return;
        }
        auto& request = parser_->get();
        std::size_t fields = 0;
        std::size_t hosts = 0;
        // Fields are counted one by one, so a repeated name counts each time, which also shows a
        // second Host header.
        for (const auto& field : request) {
            ++fields;
            if (field.name() == http::field::host) ++hosts;
        }
        if (fields > limits().maxHeaderFields) {
            return refuse(431, "HeadersTooLarge", "The request has more header fields than the server accepts.",
                          "header_too_large");
        }
        if (request.target().size() > limits().maxTargetBytes)
            return refuse(414, "UriTooLong", "The request path is too long.", "bad_request");
        {
            const std::string_view target = request.target();
            const std::string path = percentDecoded(target.substr(0, target.find('?')));
            const auto& large = limits().largeBodyPaths;
            const std::size_t limit =
                std::find(large.begin(), large.end(), path) != large.end() ? largestBody() : limits().maxBodyBytes;
            // The smaller limit has to be set before the body is read: a chunked body has no
            // length to test up front, and only this limit stops it while it arrives.
            parser_->body_limit(limit);
            // The parser compared Content-Length with the largest limit of any path, so a length
            // between the two limits has to be caught here.
            if (const auto length = parser_->content_length(); length && *length > limit) {
                return refuse(413, "RequestTooLarge", "The request body is larger than the server accepts.",
                              "body_too_large");
            }
        }
        // HTTP/1.1 needs exactly one Host; HTTP/1.0 may leave it out, but two are refused there as
        // well.
        if ((request.version() >= 11 && hosts != 1) || hosts > 1) {
            return refuse(400, "InvalidRequest", "An HTTP/1.1 request needs exactly one Host header.",
                          "bad_request");
        }
        for (const auto& field : request) {
            if (field.name() == http::field::content_encoding && !iequals(trimBlanks(field.value()), "identity")) {
                return refuse(415, "UnsupportedContentEncoding",
                              "Request bodies are accepted without a content coding only.", "unsupported_coding");
            }
            // The whole value is compared, so a list such as "gzip, chunked" is refused along with
            // any other coding.
            if (field.name() == http::field::transfer_encoding && !iequals(trimBlanks(field.value()), "chunked")) {
                return refuse(501, "UnsupportedTransferEncoding",
                              "Request bodies are accepted plain or chunked only.", "unsupported_coding");
            }
        }
        // The client holds its body back until told to go on, so the interim reply must go out
        // before readBody. With no body to come, the parser is already done and nothing is sent.
        if (iequals(trimBlanks(request[http::field::expect]), "100-continue") && !parser_->is_done()) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(stream_, asio::buffer(kContinue), [self = shared_from_this()](ErrorCode e, std::size_t) {
                if (e) return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](ErrorCode ec, std::size_t) {
            if (ec) {
                if (!self->refuseReadError(ec)) self->close();
                return;
            }
            self->handle();
        });
    }

    // Copies what the hooks need out of the parsed message, so that a later reply does not depend
    // on the parser. Only the body is moved; the message itself stays, because answer still reads
    // its version and keep-alive wish.
    void handle() {
        state_ = State::Handling;
        auto& message = parser_->get();
        HttpRequest request;
        request.method = std::string(message.method_string());
        const std::string_view target = message.target();
        const auto question = target.find('?');
        request.path = percentDecoded(target.substr(0, question));
        if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
        request.peer = peer_;
        request.head = message.method() == http::verb::head;
        for (const auto& field : message) {
            if (iequals(field.name_string(), "X-Authorization")) {
                // The first value that is not empty wins; later X-Authorization fields are
                // ignored.
                if (request.authorization.empty()) request.authorization = std::string(field.value());
            } else if (iequals(field.name_string(), "X-Forwarded-For")) {
                // Repeated fields are joined in the order they came, which keeps the chain of
                // proxies in sequence.
                if (!request.forwardedFor.empty()) request.forwardedFor += ',';
                request.forwardedFor += std::string(field.value());
            }
        }
        request.body = std::move(message.body());
        HttpResponse reply;
        try {
            if (server_->hooks.handleLater) {
                // The reply may come from another thread: it is handed back to this connection's own.
                auto answer = [self = shared_from_this(), method = request.method,
                               head = request.head](HttpResponse later) mutable {
                    // Posting is needed for more than the thread change: even if the hook answers
                    // at once, answer runs only after handle has returned.
                    auto executor = self->executor();
                    asio::post(executor, [self = std::move(self), method = std::move(method), head,
                                          later = std::move(later)]() mutable {
                        self->answer(std::move(later), method, head);
                    });
                };
                // True means the hook has taken over and will call `answer`. On false the request
                // is handled right here, and the other connections of this I/O thread wait
                // meanwhile.
                if (server_->hooks.handleLater(request, std::move(answer))) return;
            }
            reply = server_->hooks.handle(request);
        } catch (const std::exception& e) {
            // A throwing hook costs its request a 500 but not the connection, which may still be
            // kept alive.
            spdlog::error("unexpected failure while handling a request: {}", e.what());
            reply = server_->hooks.refuse(500, "InternalError", "The server failed to handle the request.");
            reply.client = peer_;
            reply.route = "other";
        }
        answer(std::move(reply), request.method, request.head);
    }

    void answer(HttpResponse reply, const std::string& method, bool head) {
        if (state_ != State::Handling || !parser_) return; // closed meanwhile
        auto& message = parser_->get();
        // The order of the tests matters: served_ grows only when the client wants to keep the
        // connection. With a limit of 100, the hundredth such request makes 100 < 100 false, and
        // its reply closes the connection.
        const bool keepAlive = message.keep_alive() && ++served_ < limits().maxRequestsPerConnection &&
                               !server_->stopping.load() && !server_->underPressure();
        send(std::move(reply), keepAlive, method, message.version(), head);
    }

    void refuse(int status, std::string_view code, std::string_view message, std::string_view kind) {
        if (server_->hooks.refused) server_->hooks.refused(kind);
        HttpResponse reply = server_->hooks.refuse(status, code, message);
        reply.client = peer_;
        reply.route = "other";
        if (status == 415) reply.headers.emplace_back("Accept-Encoding", "identity");
        std::string method = "-";
        unsigned version = 11;
        if (parser_ && parser_->is_header_done()) {
            method = std::string(parser_->get().method_string());
            version = parser_->get().version();
        }
        // The rest of the request is not read: say so, and close after the reply.
        send(std::move(reply), false, method, version, false);
    }

    // Common end of answer and refuse. It reports the exchange before writing, so the hook sees
    // the time until the reply was ready, not until the client received it.
    void send(HttpResponse reply, bool keepAlive, const std::string& method, unsigned version, bool head) {
        state_ = State::Writing;
        response_ = {};
        response_.version(version == 10 ? 10 : 11);
        response_.result(static_cast<unsigned>(reply.status));
        response_.set(http::field::content_type, reply.contentType);
        for (const auto& [name, value] : reply.headers)
            response_.set(name, value);
        const std::size_t bytes = reply.body.size();
        response_.body() = std::move(reply.body);
        response_.keep_alive(keepAlive);
        // Sets Content-Length from the full body. Clearing the body for HEAD must come after this,
        // so that the header still gives the length a GET would have.
        response_.prepare_payload();
        if (head) response_.body().clear();
        if (server_->hooks.exchanged) {
            server_->hooks.exchanged(HttpExchange{
                std::move(reply.client), method, std::move(reply.route), reply.status, bytes,
                std::chrono::duration<double>(SteadyClock::now() - started_).count()});
        }
        stream_.expires_after(server_->stopping.load()
                                  ? std::min<SteadyClock::duration>(limits().writeTimeout, kDrainWriteTimeout)
                                  : SteadyClock::duration(limits().writeTimeout));
        // The write refers to response_ until it completes, which is why the response is a member
        // and not a local.
        http::async_write(stream_, response_, [self = shared_from_this(), keepAlive](ErrorCode ec, std::size_t) {
            self->response_ = {};
            if (ec) return self->close();
            if (!keepAlive) return self->lingerClose();
            // A parser takes a single message; the next request gets a fresh one. Bytes already
            // read beyond this request stay in buffer_.
            self->parser_.reset();
            self->waitForRequest();
        });
    }

    // Half-closes and reads what the client still sends for a moment, so that closing does not reset the
    // connection before the client has read the reply.
    void lingerClose() {
        if (state_ == State::Closed || state_ == State::Closing) return;
        state_ = State::Closing;
        parser_.reset();
        ErrorCode ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        buffer_.consume(buffer_.size());
        lingered_ = 0;
        // Set once for the whole drain: the reads in drainInput do not renew it, so a client that
        // keeps sending is still cut off after a second.
        stream_.expires_after(kLingerTimeout);
        drainInput();
    }

    void drainInput() {
        // Nothing is committed to the buffer, so each read overwrites the last and memory stays
        // flat up to the byte limit.
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](ErrorCode ec, std::size_t n) {
            self->lingered_ += n;
            if (ec || self->lingered_ > kLingerBytes) return self->close();
            self->drainInput();
        });
    }

    // May be called more than once; the Closed state makes later calls do nothing. Closing the
    // stream cancels pending operations, whose handlers then drop their references and let the
    // destructor run.
    void close() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        ErrorCode ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    // Must stay ahead of buffer_: members are initialised in declaration order, and the size of
    // the buffer is taken from the server's limits.
    std::shared_ptr<HttpServer::Impl> server_;
    beast::tcp_stream stream_;
    std::string peer_;
    std::string key_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    State state_ = State::Idle;
    // Replies after which the connection was to be kept, plus the one that reached the limit. A
    // connection waiting for its second or later request therefore has a count above 0, which is
    // how closeIfIdle tells it from a new one.
    std::size_t served_ = 0;
    std::size_t lingered_ = 0;
    SteadyClock::time_point started_ = SteadyClock::now();
};

void HttpServer::Impl::startAccept() {
    if (stopping.load() || !acceptor.is_open()) return;
    // Takes the contexts in turn: with 4 of them, the fifth connection is back on the first. The
    // new socket belongs to that context, while the accept handler itself runs on `control`.
    auto& context = *contexts[nextContext++ % contexts.size()];
    acceptor.async_accept(context,
                          [self = shared_from_this()](ErrorCode ec, tcp::socket socket) {
                              self->onAccept(ec, std::move(socket));
                          });
}

// Decides whether a new socket is served, refused or dropped, and then arms the next accept. Every
// path must do that, directly or through the retry timer, unless the server is stopping; otherwise
// no more clients would get in.
void HttpServer::Impl::onAccept(ErrorCode ec, tcp::socket socket) {
    if (stopping.load() || ec == asio::error::operation_aborted) return;
    if (ec) {
        // Out of descriptors (or another passing failure): wait a little instead of spinning.
        acceptRetry.expires_after(std::chrono::milliseconds(50));
        acceptRetry.async_wait([self = shared_from_this()](ErrorCode e) {
            if (!e) self->startAccept();
        });
        return;
    }
    ErrorCode endpointError;
    const auto endpoint = socket.remote_endpoint(endpointError);
    // The client has already gone, so the socket is dropped before it is counted.
    if (endpointError) {
        startAccept();
        return;
    }
    const std::string peer = peerText(endpoint.address());
    const std::string key = addressKey(endpoint.address());
    if (open.load() >= cap) {
        refuseConnection(std::move(socket), "connections");
    } else {
        bool admitted = false;
        {
            std::lock_guard lock(mutex);
            // operator[] adds a zero entry for an address not seen before. If that address is
            // refused outright, the entry is removed again, so refusals do not make the map grow.
            auto& count = perAddress[key];
            // Test and increment happen under one lock, because connections on other threads lower
            // the same counts as they close.
            if (count < limits.maxConnectionsPerAddress ||
                (hooks.exemptFromAddressCap && hooks.exemptFromAddressCap(peer))) {
                ++count;
                admitted = true;
            } else if (count == 0) {
                perAddress.erase(key);
            }
        }
        if (admitted) {
            open.fetch_add(1);
            auto connection = std::make_shared<Connection>(shared_from_this(), std::move(socket), peer, key);
            {
                std::lock_guard lock(mutex);
                live.emplace(connection.get(), connection);
            }
            // The connection belongs to another context, usually run by another thread, so its
            // first read has to be started there.
            asio::dispatch(connection->executor(), [connection] { connection->start(); });
            // A sweep visits every live connection, so it runs at most once in 100 ms however fast
            // clients arrive.
            if (underPressure() && SteadyClock::now() - lastIdleSweep > std::chrono::milliseconds(100)) {
                lastIdleSweep = SteadyClock::now();
                closeIdle();
            }
        } else {
            refuseConnection(std::move(socket), "connections_per_address");
        }
    }
    startAccept();
}

// Answers 503 without reading the request, then closes. Bounded in time, and in number: past that many
// at once, a refused connection is simply closed.
void HttpServer::Impl::refuseConnection(tcp::socket socket, std::string_view kind) {
    if (hooks.refused) hooks.refused(kind);
    // Counted by the hook above even when no reply is sent.
    if (refusing.load() >= kMaxRefusing) {
        ErrorCode ignored;
        socket.close(ignored);
        return;
    }
    // Owns the socket and the text while the write and read are pending. The handlers share it,
    // and when the last one ends, the destructor closes the socket and frees the place among the
    // refusals.
    struct Refusal {
        beast::tcp_stream stream;
        std::string text;
        std::array<char, 1024> scratch{};
        std::atomic<std::size_t>* refusing;
        explicit Refusal(tcp::socket s, std::atomic<std::size_t>* r) : stream(std::move(s)), refusing(r) {}
        ~Refusal() { refusing->fetch_sub(1); }
    };
    refusing.fetch_add(1);
    auto refusal = std::make_shared<Refusal>(std::move(socket), &refusing);
    HttpResponse body = hooks.refuse(503, "ServiceUnavailable", "The server has too many connections; retry shortly.");
    refusal->text = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: " + body.contentType +
                    "\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: " + std::to_string(body.body.size()) +
                    "\r\n\r\n" + body.body;
    // Covers the write and the read after it, so a refusal lasts about a second at most.
    refusal->stream.expires_after(kLingerTimeout);
    asio::async_write(refusal->stream, asio::buffer(refusal->text), [refusal](ErrorCode ec, std::size_t) {
        if (ec) return;
        ErrorCode ignored;
        refusal->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Waits for the client's request or its close, so that closing is less likely to reset the
        // connection before the 503 is read. One read is enough here, and its result does not
        // matter.
        refusal->stream.async_read_some(asio::buffer(refusal->scratch), [refusal](ErrorCode, std::size_t) {});
    });
}

// Only asks: each connection checks its own state on its own thread, as that state has no lock. It
// may have begun a request by then, in which case it stays.
void HttpServer::Impl::closeIdle() {
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex);
        for (auto& [raw, weak] : live) {
            // The strong pointers move into `all`, which outlives the lock. Letting the last one
            // go under the lock would run ~Connection, whose connectionClosed locks the same
            // mutex, and deadlock.
            if (auto c = weak.lock()) all.push_back(std::move(c));
        }
    }
    for (auto& c : all)
        asio::post(c->executor(), [c] { c->closeIfIdle(); });
}

// Same collection as closeIdle, with the same care about the lock, but it also ends connections
// that are reading a request or writing a reply.
void HttpServer::Impl::closeAll() {
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex);
        for (auto& [raw, weak] : live) {
            if (auto c = weak.lock()) all.push_back(std::move(c));
        }
    }
    for (auto& c : all)
        asio::post(c->executor(), [c] { c->closeUnlessHandling(); });
}

void HttpServer::Impl::connectionClosed(Connection* connection, const std::string& key) {
    {
        std::lock_guard lock(mutex);
        live.erase(connection);
        // Entries at zero are erased, so the map holds only addresses with open connections.
        if (const auto found = perAddress.find(key); found != perAddress.end() && --found->second == 0)
            perAddress.erase(found);
    }
    // fetch_sub returns the old value, so exactly one closing connection sees 1. The rest is
    // posted because the timer and the guards belong to `control`, not to this connection's
    // thread.
    if (open.fetch_sub(1) == 1 && stopping.load()) {
        asio::post(control, [self = shared_from_this()] {
            self->drainTimer.cancel();
            self->finish();
        });
    }
}

// Runs once, on `control`. New clients are shut out first, then idle connections go. The others
// finish their request and close after the reply, because `stopping` turns keep-alive off.
void HttpServer::Impl::beginStop() {
    ErrorCode ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    closeIdle();
    // With nothing open, no connection is left whose closing would call finish.
    if (open.load() == 0) return finish();
    drainTimer.expires_after(limits.drainTimeout);
    drainTimer.async_wait([self = shared_from_this()](ErrorCode ec) {
        // Cancelling the timer also runs this handler, with an error; only a real expiry closes
        // what is left.
        if (!ec) self->closeAll();
    });
}

HttpServer::HttpServer(HttpLimits limits, HttpHooks hooks)
    : impl_(std::make_shared<Impl>(std::move(limits), std::move(hooks))) {}

HttpServer::~HttpServer() {
    stop();
    // Never served: run what stop() queued, so that nothing is left holding the state.
    if (!impl_->served.load()) impl_->ioc.poll();
    for (auto& guard : impl_->guards)
        guard.reset();
}

// Opens the listening socket and returns the port in use, which for port 0 is the one the system
// picked. Throws if the host is no address or if any step fails; each step runs only when the one
// before it worked.
int HttpServer::bind(const std::string& host, int port) {
    auto& i = *impl_;
    ErrorCode ec;
    const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    const std::string where = host + ":" + std::to_string(port);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": not an address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    i.acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server start on a port that is already served.
    if (!ec) i.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) i.acceptor.bind(endpoint, ec);
    if (!ec) i.acceptor.listen(4096, ec);
    if (ec) {
        ErrorCode ignored;
        i.acceptor.close(ignored);
        throw std::runtime_error("cannot listen on " + where + " (address in use or not available: " + ec.message() +
                                 ")");
    }
    // Leave room for the database, the logs and refusals within the descriptor limit.
    rlimit files{};
    std::size_t cap = i.limits.maxConnections;
    // With a limit of 1024 descriptors the cap is at most 1024 - 192 = 832; with 256 or fewer it
    // is at most 64. A smaller configured maximum stays as it is.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        cap = std::min<std::size_t>(cap, files.rlim_cur > 256 ? files.rlim_cur - 192 : 64);
    i.cap = std::max<std::size_t>(cap, 1);
    return i.acceptor.local_endpoint().port();
}

// Blocks the calling thread, which runs the first context itself and starts one thread for each of
// the others. It returns after stop, once every context has run out of work.
void HttpServer::serve() {
    auto impl = impl_;
    impl->served.store(true);
    asio::post(impl->control, [impl] { impl->startAccept(); });
    auto run = [impl](asio::io_context& context) {
        while (true) {
            try {
                // An exception from a handler leaves the context usable, so run() is simply
                // entered again and the other connections of this thread go on.
                context.run();
                return;
            } catch (const std::exception& e) {
                spdlog::error("unexpected failure in the HTTP layer: {}", e.what());
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < impl->contexts.size(); ++t)
        threads.emplace_back([&run, &impl, t] { run(*impl->contexts[t]); });
    run(*impl->contexts.front());
    for (auto& t : threads)
        t.join();
}

void HttpServer::stop() {
    auto impl = impl_;
    // The exchange lets only the first call through, so the destructor can call stop again.
    // Connections see the flag at once, while closing the acceptor waits its turn on `control`.
    if (impl->stopping.exchange(true)) return;
    asio::post(impl->control, [impl] { impl->beginStop(); });
}

std::size_t HttpServer::openConnections() const {
    return impl_->open.load();
}

bool HttpServer::draining() const {
    return impl_->stopping.load();
}

} // namespace hoplark::server
