#pragma once

#include "server/Config.h"

#include <memory>
#include <string>

namespace hoplark::server {

// One tournament server instance: opens and migrates the database, binds, and serves the client API,
// /isgdpr, /healthz and /metrics until stopped. Safe to run several in one process (tests).
class TournamentServer {
  public:
    // Opens the database and applies migrations; throws std::exception with an operator-readable message.
    explicit TournamentServer(ServerConfig config);
    ~TournamentServer();
    TournamentServer(const TournamentServer&) = delete;
    TournamentServer& operator=(const TournamentServer&) = delete;

    // Binds the listening socket; returns the port (useful with port 0). Throws when the address is taken.
    int bind();
    // Serves until stop(); returns after in-flight requests have been answered.
    void serve();
    // bind() + serve() on a background thread; returns the port.
    int start();
    // Stops accepting, answers the requests already read, closes the rest after the drain deadline, and
    // (for start()) joins the thread. Any thread.
    void stop();
    // Reopens the access log file (log rotation, SIGHUP).
    void reopenLogs();
    // Waits until the access log has written every record queued so far.
    void flushLogs();

    int port() const;
    std::string describeDatabase() const;
    int schemaVersion() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hoplark::server
