#!/usr/bin/env bash
# Side-by-side figures of two hoplark-server builds with one load driver, all on loopback:
#   bench/server/compare.sh BASELINE_SERVER NEW_SERVER DRIVER [PHASES...]
# Environment: PORT (18977), SECONDS_PER_PHASE (5), ROUNDS of the logging phase (3), SERVER_ARGS for both
# servers (e.g. "--unverified-posts unranked", so that the driver's posts without a replay are stored).
# PHASES: throughput logging slow attacks storm sigterm (default: all). BASELINE_SERVER is only used
# by throughput, logging and storm. Each phase starts a fresh server on a fresh SQLite file and stops it again.
set -euo pipefail

baseline=$1 new=$2 drive=$3
shift 3
phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=(throughput logging slow attacks storm sigterm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
port=${PORT:-18977}
seconds=${SECONDS_PER_PHASE:-5}

start() { # BINARY NAME EXTRA...
  local binary=$1 name=$2
  shift 2
  rm -rf "$work/$name"
  mkdir -p "$work/$name"
  "$binary" --listen "127.0.0.1:$port" --data-dir "$work/$name" --ip-rate 0 --account-rate 0 \
    --access-log "${access_log:-off}" ${SERVER_ARGS:-} "$@" >"$work/$name.out" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "server $name did not start:" >&2
  cat "$work/$name.out" >&2
  exit 1
}
stop() { kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }

for phase in "${phases[@]}"; do
  case $phase in
  throughput)
    echo "== throughput, 8 client connections, ${seconds} s per phase (twice, alternating)"
    "$drive" bare --concurrency 8 --seconds "$seconds"
    for round in 1 2; do
      for which in baseline new; do
        binary=$baseline; [ $which = new ] && binary=$new
        echo "-- $which (round $round)"
        start "$binary" "$which"; "$drive" throughput --port $port --concurrency 8 --seconds "$seconds"; stop
      done
    done ;;
  logging)
    echo "== access log off and on (a file), both builds, ${ROUNDS:-3} interleaved rounds"
    for round in $(seq "${ROUNDS:-3}"); do
      for which in baseline new; do
        binary=$baseline; [ $which = new ] && binary=$new
        for log in off file; do
          echo "-- $which, access log $log (round $round)"
          rm -f "$work/access.log"
          access_log=off; [ $log = file ] && access_log=$work/access.log
          start "$binary" log; "$drive" throughput --port $port --concurrency 8 --seconds "$seconds"; stop
        done
        echo "   access log: $(wc -l <"$work/access.log") lines, $(du -h "$work/access.log" | cut -f1)"
      done
    done
    access_log=off ;;
  slow)
    echo "== a well-behaved client beside 2000 slow connections, this build"
    start "$new" slow; "$drive" slow --port $port --pid "$pid" --connections 2000 --seconds "$seconds"; stop ;;
  attacks)
    echo "== the attacks at once, memory of this build"
    start "$new" attacks; "$drive" attacks --port $port --pid "$pid" --seconds 20; stop ;;
  storm)
    for which in baseline new; do
      binary=$baseline; [ $which = new ] && binary=$new
      echo "== post storm of ${STORM_SECONDS:-120} s, $which: size of the write-ahead log"
      start "$binary" "storm-$which"
      "$drive" storm --port $port --seconds "${STORM_SECONDS:-120}" --wal "$work/storm-$which/server.db-wal"; stop
    done ;;
  sigterm)
    echo "== SIGTERM under load, this build (drain deadline 10 s)"
    access_log=$work/term.log
    start "$new" term --drain-timeout 10
    "$drive" sigterm --port $port --pid "$pid" --concurrency 32 --drain 10
    wait "$pid" 2>/dev/null || true
    access_log=off
    echo "   requests the server read and logged (without the start-up health check):" \
      "$(grep -vc '"/healthz"' "$work/term.log")" ;;
  esac
done
