/*
 * Builds an HTTP client for one server address with its timeouts, plus a watchdog whose callback
 * stops that client.
 */
#include "platform/desktop/backend/ServerClient.h"

#include <utility>

#include <httplib.h>

namespace hoplark::backend {
namespace {

// Splits "http://host:port/prefix" into what httplib connects to and the path prefix.
std::pair<std::string, std::string> splitAddress(const std::string& address) {
    const auto scheme = address.find("://");
    const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto slash = address.find('/', hostStart);
    std::string base = slash == std::string::npos ? address : address.substr(0, slash);
    std::string prefix = slash == std::string::npos ? std::string() : address.substr(slash);
    // A path of "/" alone becomes an empty prefix.
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (scheme == std::string::npos) base = "http://" + base;
    return {base, prefix};
}

} // namespace

ServerClient::ServerClient(const std::string& address, std::chrono::milliseconds connectTimeout,
                           std::chrono::milliseconds requestTimeout) {
    auto [base, prefix] = splitAddress(address);
    pathPrefix = std::move(prefix);
    http = std::make_unique<httplib::Client>(base);
    http->set_keep_alive(true);
    const auto connect = connectTimeout.count();
    const auto io = requestTimeout.count();
    // httplib takes whole seconds and the rest in microseconds: 2500 ms is passed as 2 and 500 *
    // 1000 = 500000.
    http->set_connection_timeout(connect / 1000, (connect % 1000) * 1000);
    http->set_read_timeout(io / 1000, (io % 1000) * 1000);
    http->set_write_timeout(io / 1000, (io % 1000) * 1000);
    watchdog = std::make_unique<CallWatchdog>([this] { http->stop(); });
}

ServerClient::~ServerClient() = default;

} // namespace hoplark::backend
