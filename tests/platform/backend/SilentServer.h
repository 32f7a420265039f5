#pragma once

// A loopback socket that takes connections into its backlog and never answers: the server that hangs, for
// tests of deadlines. Once it goes away its port is closed again, which makes a port nobody listens on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace hoplark::testing {

class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }
    // The listening socket, for a server that does take the connections.
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback server that reads a request and answers it with `fast` at once, then `trickled` one byte per
// `gap`: a status line or headers arriving slowly but steadily, each byte well within any read timeout.
class TricklingServer {
  public:
    TricklingServer(std::string fast, std::string trickled, std::chrono::milliseconds gap)
        : fast_(std::move(fast)), trickled_(std::move(trickled)), gap_(gap) {
        thread_ = std::thread([this] { serve(); });
    }
    ~TricklingServer() {
        stopping_ = true;
        thread_.join();
    }
    TricklingServer(const TricklingServer&) = delete;
    TricklingServer& operator=(const TricklingServer&) = delete;
    int port() const { return listener_.port(); }

  private:
    void serve() {
        while (!stopping_) {
            pollfd waiting{listenerFd(), POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int fd = ::accept(listenerFd(), nullptr, nullptr);
            if (fd < 0) continue;
            char buffer[4096];
            pollfd request{fd, POLLIN, 0};
            if (::poll(&request, 1, 2000) > 0) (void)::recv(fd, buffer, sizeof buffer, 0);
            bool open = ::send(fd, fast_.data(), fast_.size(), MSG_NOSIGNAL) >= 0;
            for (std::size_t i = 0; open && i < trickled_.size() && !stopping_; ++i) {
                std::this_thread::sleep_for(gap_);
                open = ::send(fd, trickled_.data() + i, 1, MSG_NOSIGNAL) == 1;
            }
            ::close(fd);
        }
    }
    int listenerFd() const { return listener_.fd(); }

    SilentServer listener_; // answered here, not left in the backlog
    std::string fast_, trickled_;
    std::chrono::milliseconds gap_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A loopback port nobody listens on (it was bound and closed again).
inline int closedPort() {
    SilentServer s;
    return s.port();
}

} // namespace hoplark::testing
