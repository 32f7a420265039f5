/*
 * Talks to a server on the loopback interface over a bare TCP socket, so tests control the exact
 * bytes, their timing and the source address. Incoming bytes gather in pending_, from which
 * parseOne cuts complete HTTP/1.x replies in order; replies() and closedWithin() both fill it. A
 * negative fd_ means closed, and the reading methods close the socket themselves once the peer
 * ends the connection.
 */
#include "tests/server/support/RawClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hoplark::testing {

// Throws nothing on failure: the object is then simply closed, and send() returns false.
RawClient::RawClient(int port, const std::string& source) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // The port stays 0, so the system picks a free one and only the source address is fixed.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Small writes go out at once instead of being held back to be joined with later ones.
    int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close();
    }
}

RawClient::~RawClient() {
    close();
}

RawClient::RawClient(RawClient&& other) noexcept : fd_(other.fd_), pending_(std::move(other.pending_)) {
    // Otherwise both destructors would close the same descriptor.
    other.fd_ = -1;
}

void RawClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RawClient::send(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
        // to a closed peer into an error instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
}

// True means that a read would not wait, not that data is there: a hang-up counts too, and recv
// then tells them apart.
bool RawClient::readable(std::chrono::milliseconds wait) const {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

// Returns false and leaves `reply` alone while the head or body is incomplete, so it can be called
// again after more bytes arrive.
bool RawClient::parseOne(RawReply& reply) {
    const auto end = pending_.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    RawReply r;
    std::size_t line = pending_.find("\r\n");
    const std::string status = pending_.substr(0, line);
    // "HTTP/1.1 200" is 12 characters long, with the code starting at index 9.
    if (status.size() < 12 || status.rfind("HTTP/1.", 0) != 0) return false;
    r.status = std::atoi(status.c_str() + 9);
    // `line` is the position of the line break before the next field. Without fields it equals
    // `end` at once and the loop does not run.
    while (line < end) {
        const std::size_t next = pending_.find("\r\n", line + 2);
        const std::string field = pending_.substr(line + 2, next - line - 2);
        const auto colon = field.find(':');
        if (colon != std::string::npos) {
            std::string name = field.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string value = field.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            r.headers[name] = value;
        }
        line = next;
    }
    const std::size_t length =
        r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
    // The 4 is the blank line's "\r\n\r\n". With end = 40 and length = 5, 49 bytes are needed
    // before anything is taken out.
    if (pending_.size() < end + 4 + length) return false;
    r.body = pending_.substr(end + 4, length);
    pending_.erase(0, end + 4 + length);
    // 100 Continue is only an interim answer: it is dropped, and the final reply is parsed now or
    // by a later call.
    if (r.status == 100) return parseOne(reply);
    reply = std::move(r);
    return true;
}

// The timeout covers the whole call, not each reply. On timeout or close the result holds fewer
// than `count` replies.
std::vector<RawReply> RawClient::replies(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<RawReply> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
        RawReply reply;
        if (parseOne(reply)) {
            out.push_back(std::move(reply));
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (fd_ < 0 || left.count() <= 0 || !readable(left)) break;
        char buffer[16384];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            close();
            while (parseOne(reply))
                out.push_back(std::move(reply));
            break;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

bool RawClient::closedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (fd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(left)) return false;
        char buffer[16384];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            close();
            return true;
        }
        // Bytes read while waiting are kept, so replies() can still return them after the close.
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool RawClient::raiseDescriptorLimit(std::size_t wanted) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    if (files.rlim_cur >= wanted) return true;
    // Without privileges the soft limit can rise only to the hard one. With a hard limit of 4096
    // and 10000 wanted, it is set to 4096 and the result is false.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, wanted);
    return ::setrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur >= wanted;
}

} // namespace hoplark::testing
