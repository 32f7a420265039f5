#!/usr/bin/env python3
"""Kills the desktop game and the server (SIGKILL) at random moments while analytics events flow, then checks
that the server holds every event of the game's journal exactly once and never fewer than the game had been
told were stored.

Each round starts the real game (`hoplark --mode classic`, consent already given, no finger: a run that ends
on the ring) against a real `hoplark-server`, and kills it after a random time or lets it quit; now and then
the server is killed too and started again on the same port and database after a random pause. After every
round the game's acknowledged mark (analytics.sent) is compared with what the server stores for the install.
At the end one last game drains the journal and the two are compared event by event.

    scripts/analytics-kill-drill.py --build build/release --rounds 40 [--seed 1]

Needs a display for the game's window (run it under xvfb-run). Prints one JSON object with the figures and
exits 1 when an event was lost or stored twice.
"""

import argparse
import collections
import json
import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def post(url, body, timeout=3.0):
    req = urllib.request.Request(url, data=json.dumps(body).encode(), headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=timeout) as r:
        return json.loads(r.read())


def get_text(url, timeout=3.0):
    with urllib.request.urlopen(url, timeout=timeout) as r:
        return r.read().decode()


def journal_events(data):
    """The journal's events as a reader sees them: a line torn by a kill is no event."""
    events = []
    for name in ("analytics.1.jsonl", "analytics.jsonl"):
        path = os.path.join(data, name)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    e = json.loads(line)
                except ValueError:
                    continue
                if isinstance(e, dict) and "id" in e:
                    events.append(e)
    return events


def acknowledged(data):
    try:
        with open(os.path.join(data, "analytics.sent")) as f:
            return int(f.read().strip() or 0)
    except (OSError, ValueError):
        return 0


class Server:
    def __init__(self, binary, port, folder):
        self.binary, self.port, self.folder = binary, port, folder
        self.proc = None
        self.kills = 0
        self.resent = 0

    def start(self):
        self.proc = subprocess.Popen(
            [self.binary, "--listen", f"127.0.0.1:{self.port}", "--data-dir", self.folder, "--access-log", "off",
             "--log-level", "warn", "--ip-rate", "0"],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.folder, "server.log"), "a"))
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                if "ok" in get_text(f"http://127.0.0.1:{self.port}/healthz", 0.5):
                    return
            except OSError:
                time.sleep(0.05)
        raise SystemExit("the server did not come up")

    def kill(self):
        if self.proc is not None and self.proc.poll() is None:
            try:  # what this instance saw resent and ignored, counted before it goes
                self.resent += self.duplicates()
            except OSError:
                pass
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
            self.kills += 1
        self.proc = None

    def up(self):
        return self.proc is not None and self.proc.poll() is None

    def summary(self, install):
        return post(f"http://127.0.0.1:{self.port}/Client/GetAnalyticsSummary",
                    {"TitleId": "hoplark", "InstallId": install})["data"]

    def duplicates(self):
        for line in get_text(f"http://127.0.0.1:{self.port}/metrics").splitlines():
            if line.startswith("hoplark_analytics_events_total") and 'outcome="duplicate"' in line:
                return int(float(line.split()[-1]))
        return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build/release", help="build folder holding apps/hoplark and apps/hoplark-server")
    ap.add_argument("--rounds", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    game = os.path.join(args.build, "apps", "hoplark", "hoplark")
    server_bin = os.path.join(args.build, "apps", "hoplark-server", "hoplark-server")
    for b in (game, server_bin):
        if not os.access(b, os.X_OK):
            raise SystemExit(f"no program at {b}: build first")
    if not os.environ.get("DISPLAY"):
        raise SystemExit("the game needs a display: run under xvfb-run")

    scratch = tempfile.mkdtemp(prefix="hoplark-kill-drill-")
    data = os.path.join(scratch, "game")
    os.makedirs(data)
    os.makedirs(os.path.join(scratch, "server"))
    # A player who accepted tracking and finished the tutorial at an earlier start: no popup, events go as
    # soon as the game starts, and each run without a finger ends on the ring within seconds.
    with open(os.path.join(data, "prefs.json"), "w") as f:
        json.dump({"ints": {"Gdpr.IsGdprApplicable": 1, "Gdpr.IsGdprConsentGiven": 1, "tutorial": 1}}, f)
    port = free_port()
    server = Server(server_bin, port, os.path.join(scratch, "server"))
    server.start()
    url = f"http://127.0.0.1:{port}"

    def run_game(life, game_kill_at=None, server_kill_at=None):
        """One game process; kills it and the server at the given seconds after its start. True: killed."""
        log = open(os.path.join(scratch, "game.log"), "a")
        p = subprocess.Popen([game, "--data-dir", data, "--server", url, "--mode", "classic", "--software",
                              "--no-vsync", "--quit-after", str(life)], stdout=log, stderr=log)
        started = time.time()
        server_back_at = None
        killed = False
        while p.poll() is None:
            now = time.time() - started
            if server_kill_at is not None and now >= server_kill_at:
                server.kill()
                server_back_at = now + rng.uniform(0.0, 1.5)
                server_kill_at = None
            if server_back_at is not None and now >= server_back_at:
                server.start()
                server_back_at = None
            if game_kill_at is not None and now >= game_kill_at:
                p.send_signal(signal.SIGKILL)
                p.wait()
                killed = True
                break
            time.sleep(0.01)
        if not server.up():
            server.start()
        return killed

    figures = collections.Counter()
    violations = []
    for r in range(args.rounds):
        life = rng.uniform(2.0, 7.0)
        killed = run_game(life, rng.uniform(0.3, life) if rng.random() < 0.7 else None,
                          rng.uniform(0.2, life) if rng.random() < 0.35 else None)
        figures["game kills"] += killed
        figures["rounds"] += 1
        install = open(os.path.join(data, "analytics-install-id")).read().strip()
        acked = acknowledged(data)
        stored = server.summary(install)
        # Every event the game was told is stored is on the server, whatever was killed since.
        if stored["Events"] < acked or stored["LastId"] < acked:
            violations.append(f"round {r}: the game's mark says {acked} are stored, the server holds {stored['Events']}")

    # One last, quiet game drains what is left.
    events = journal_events(data)
    last = max((e["id"] for e in events), default=0)
    deadline = time.time() + 60
    while acknowledged(data) < last and time.time() < deadline:
        run_game(8.0)
        events = journal_events(data)
        last = max((e["id"] for e in events), default=0)
    install = open(os.path.join(data, "analytics-install-id")).read().strip()
    stored = server.summary(install)
    by_name = collections.Counter(e["name"] for e in events)
    ids = [e["id"] for e in events]
    if len(ids) != len(set(ids)):
        violations.append("the journal holds an id twice")
    if stored["Events"] != len(events):
        violations.append(f"the journal holds {len(events)} events, the server {stored['Events']}")
    if stored["LastId"] != last:
        violations.append(f"the journal's last id is {last}, the server's {stored['LastId']}")
    if dict(by_name) != stored["ByName"]:
        violations.append(f"by name: journal {dict(by_name)}, server {stored['ByName']}")
    if acknowledged(data) != last:
        violations.append(f"the game's mark is {acknowledged(data)}, its last event {last}")
    result = {
        "rounds": figures["rounds"],
        "gameKills": figures["game kills"],
        "serverKills": server.kills,
        "journalEvents": len(events),
        "serverEvents": stored["Events"],
        "resentAndIgnored": server.resent + server.duplicates(),
        "byName": stored["ByName"],
        "violations": violations,
    }
    server.proc.terminate()
    server.proc.wait()
    print(json.dumps(result, indent=2))
    if not args.keep:
        subprocess.run(["rm", "-rf", scratch])
    else:
        print(f"kept {scratch}", file=sys.stderr)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
