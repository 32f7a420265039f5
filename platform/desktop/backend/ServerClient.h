#pragma once

#include "platform/desktop/backend/CallWatchdog.h"

#include <chrono>
#include <memory>
#include <string>

namespace httplib {
class Client;
}

namespace hoplark::backend {

// The HTTP client a worker thread calls our server with: keep-alive to the address's host, the connect
// timeout, the request timeout on every read and write, and the watchdog that holds a whole call to that
// timeout. Stays where it was made (the watchdog aborts through it).
struct ServerClient {
    // `address`: "http://host:port[/prefix]"; without a scheme, http.
    ServerClient(const std::string& address, std::chrono::milliseconds connectTimeout,
                 std::chrono::milliseconds requestTimeout);
    ~ServerClient();
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    std::unique_ptr<httplib::Client> http;
    std::string pathPrefix; // the address's path without trailing slashes: goes before a call's
    std::unique_ptr<CallWatchdog> watchdog; // aborts `http`'s call; destroyed before the client it aborts
};

} // namespace hoplark::backend
