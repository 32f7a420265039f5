#pragma once

#include <stdexcept>
#include <string>

namespace hoplark::server {

// A refusal that reaches the client as an envelope: HTTP status, an error code name clients may switch on,
// and a message for people. Every code name is listed in docs/wire-format.md.
struct ApiError : std::runtime_error {
    ApiError(int status, std::string code, const std::string& message, int retryAfterSeconds = 0)
        : std::runtime_error(message), status(status), code(std::move(code)),
          retryAfterSeconds(retryAfterSeconds) {}

    int status;
    std::string code;
    int retryAfterSeconds;
    // A JSON value (serialized) the failure envelope carries as "data"; empty for none.
    std::string data;
};

inline ApiError invalidParams(const std::string& message) {
    return ApiError(400, "InvalidParams", message);
}

} // namespace hoplark::server
