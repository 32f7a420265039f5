#pragma once

#include "game/consent/Gdpr.h"

namespace hoplark::backend {

// Plain HTTP GETs for the game's small web checks, each on a thread of its own. The whole request (connect,
// send, reply) is bounded by the timeout, the reply's body by kMaxBody; a body over the limit is an error.
class HttpWebRequests final : public WebRequests {
  public:
    static constexpr std::size_t kMaxBody = 64 * 1024;
    std::unique_ptr<WebRequest> get(const std::string& url, std::chrono::milliseconds timeout) override;
};

} // namespace hoplark::backend
