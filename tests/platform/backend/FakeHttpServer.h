#pragma once

// An httplib server on a loopback port that answers with the handlers a test gives it: the server that
// replies wrongly, slowly or strangely. Serves on its own thread from start() until stop() or its end.
#include <chrono>
#include <thread>

#include <httplib.h>

namespace hoplark::testing {

class FakeHttpServer {
  public:
    FakeHttpServer() = default;
    ~FakeHttpServer() { stop(); }
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    httplib::Server http; // handlers go here before start()

    // Binds a free loopback port and serves on it; returns once the server takes connections.
    int start() {
        const int port = http.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return port;
    }
    void stop() {
        http.stop();
        if (serving_.joinable()) serving_.join();
    }

  private:
    std::thread serving_;
};

} // namespace hoplark::testing
