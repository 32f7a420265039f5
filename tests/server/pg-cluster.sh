#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster for the server tests.
#   pg-cluster.sh start DIR   initdb in a new temporary directory as an unprivileged user, start it on a
#                             free loopback port, and write the connection URL to DIR/url
#   pg-cluster.sh stop DIR    stop the cluster and remove it and DIR
# Missing PostgreSQL binaries are an error unless HOPLARK_SKIP_POSTGRES=1, in which case nothing starts and
# the tests skip themselves.
set -euo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

find_bindir() {
  local candidate
  if command -v pg_config >/dev/null 2>&1; then
    candidate=$(pg_config --bindir 2>/dev/null || true)
    if [ -x "$candidate/initdb" ]; then echo "$candidate"; return; fi
  fi
  # Debian keeps the server binaries per major version; take the newest.
  for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k4 -n -r); do
    if [ -x "$candidate/initdb" ]; then echo "$candidate"; return; fi
  done
  if command -v initdb >/dev/null 2>&1; then dirname "$(command -v initdb)"; return; fi
}

# PostgreSQL refuses to run as root: run it as the postgres user if there is one, else as nobody.
as_user=()
run_user=""
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then run_user=postgres; else run_user=nobody; fi
  as_user=(runuser -u "$run_user" --)
fi

# DIR (usually in the build tree) only points at the cluster, which lives under the temporary directory
# where the unprivileged user can reach it.
stop_cluster() {
  local bindir=$1 cluster=""
  if [ -f "$dir/cluster" ]; then cluster=$(cat "$dir/cluster"); fi
  if [ -n "$cluster" ] && [ -f "$cluster/data/postmaster.pid" ] && [ -n "$bindir" ]; then
    "${as_user[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ -n "$cluster" ]; then rm -rf "$cluster"; fi
  rm -rf "$dir"
}

bindir=$(find_bindir || true)

case "$action" in
stop)
  stop_cluster "$bindir"
  ;;
start)
  stop_cluster "$bindir"
  if [ -z "$bindir" ]; then
    if [ "${HOPLARK_SKIP_POSTGRES:-0}" = "1" ]; then
      echo "PostgreSQL is not installed; HOPLARK_SKIP_POSTGRES=1, so the PostgreSQL tests skip." >&2
      exit 0
    fi
    echo "PostgreSQL server binaries (initdb, pg_ctl) not found: install postgresql (scripts/install-deps.sh)" \
         "or set HOPLARK_SKIP_POSTGRES=1 to skip the PostgreSQL tests." >&2
    exit 1
  fi
  mkdir -p "$dir"
  cluster=$(mktemp -d "${TMPDIR:-/tmp}/hoplark-pg.XXXXXX")
  echo "$cluster" >"$dir/cluster"
  if [ -n "$run_user" ]; then chown "$run_user" "$cluster"; fi
  # The cluster lives and dies with the test run: no fsync, no locale lookups.
  "${as_user[@]}" "$bindir/initdb" -D "$cluster/data" -U hoplark --auth=trust -E UTF8 --no-locale --no-sync \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  started=""
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 30000 ))
    if "${as_user[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
         -o "-p $port -k $cluster -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
         start >/dev/null 2>&1; then
      started=$port
      break
    fi
  done
  if [ -z "$started" ]; then
    echo "could not start the PostgreSQL test cluster; its log:" >&2
    cat "$cluster/server.log" >&2 || true
    exit 1
  fi
  echo "postgresql://hoplark@127.0.0.1:$started/postgres" >"$dir/url"
  echo "PostgreSQL test cluster on port $started in $cluster"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
