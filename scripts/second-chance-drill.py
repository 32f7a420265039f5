#!/usr/bin/env python3
"""Bot runs of the simulator over many seeds in one data folder (one player, one app session per run),
answering each second-chance offer by turns (odd seeds take it, even seeds decline), and checks the offer's
rules from the outside: at most one offer per run and only for a score above the mode's baseline once the
player has played enough; taking gives one extra life and the run goes on; declining ends the run and sets
the baseline to the score; a run without an offer lowers the baseline by a tenth (not below 25); the
statistics count both answers.

    scripts/second-chance-drill.py --sim build/release/apps/hoplark-sim/hoplark-sim --runs 200

Prints one JSON object with the figures; exits 1 on a violation.
"""

import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile


def read_json(path, default):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return default


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sim", default="build/release/apps/hoplark-sim/hoplark-sim")
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seconds", type=float, default=240.0, help="simulated seconds a run may last at most")
    args = ap.parse_args()
    data = tempfile.mkdtemp(prefix="hoplark-second-chance-")

    def baseline():
        return read_json(os.path.join(data, "prefs.json"), {}).get("ints", {}).get("score_baseline", 50)

    def counts():
        v = read_json(os.path.join(data, "cloud-variables.json"), {}).get("variables", {})
        return (v.get("AdOptInCount", 0), v.get("AdOptOutCount", 0), v.get("TotalRunCount", 0),
                v.get("PlaytimeSecondsTotal", 0))

    figures = collections.Counter()
    violations = []
    for seed in range(1, args.runs + 1):
        before = baseline()
        opt_in, opt_out, runs_before, played = counts()
        answer = "take" if seed % 2 else "decline"
        proc = subprocess.run([args.sim, "--input", "bot", "--seconds", str(args.seconds), "--seed", str(seed),
                               "--data-dir", data, "--second-chance", answer, "--json"],
                              capture_output=True, text=True, check=True)
        out = json.loads(proc.stdout)
        events = out["events"]
        after = baseline()
        opt_in_after, opt_out_after, runs_after, _ = counts()
        offered = "secondChance" in out
        finished = out["runOver"]
        # Played enough: more than one earlier app session (from the third run on), or over two minutes of
        # play with this run's. This run's time at its first death is at most its whole time.
        surely_enough = seed >= 3 or (not offered and played + int(out["runSeconds"]) > 120)
        surely_not = seed < 3 and played + out["runSeconds"] <= 120
        figures["runs"] += 1
        figures["finished"] += finished
        figures["offered"] += offered
        where = f"seed {seed}"
        if events.get("PlayerDiedEvent", 0) > (2 if offered else 1):
            violations.append(f"{where}: {events['PlayerDiedEvent']} deaths")
        if offered and surely_not:
            violations.append(f"{where}: offered before the player played enough")
        if offered and answer == "take":
            figures["taken"] += 1
            if events.get("EarnedExtraLife", 0) != 1 or events.get("OptedOut", 0) != 0:
                violations.append(f"{where}: the take gave {events.get('EarnedExtraLife', 0)} lives")
            if opt_in_after != opt_in + 1:
                violations.append(f"{where}: AdOptInCount {opt_in} -> {opt_in_after}")
        if offered and answer == "decline":
            figures["declined"] += 1
            if events.get("OptedOut", 0) != 1 or events.get("EarnedExtraLife", 0) != 0:
                violations.append(f"{where}: the decline was not an opt-out")
            if out["score"] <= before:
                violations.append(f"{where}: offered for {out['score']} against a baseline of {before}")
            if after != out["score"]:
                violations.append(f"{where}: declined at {out['score']}, baseline now {after}")
            if opt_out_after != opt_out + 1:
                violations.append(f"{where}: AdOptOutCount {opt_out} -> {opt_out_after}")
        if not offered:
            if events.get("EarnedExtraLife", 0) or events.get("OptedOut", 0):
                violations.append(f"{where}: an answer without an offer")
            if finished and surely_enough:
                lowered = max(25, before - round(before * 0.1))  # round(): halves to even, as the game does
                if out["score"] > before:
                    violations.append(f"{where}: {out['score']} beat the baseline {before} and was not offered")
                elif after != lowered:
                    violations.append(f"{where}: baseline {before} -> {after}, expected {lowered}")
                else:
                    figures["baseline lowered"] += 1
        if finished and runs_after != runs_before + 1:
            violations.append(f"{where}: TotalRunCount {runs_before} -> {runs_after}")
    opt_in, opt_out, total, _ = counts()
    result = {"figures": figures, "AdOptInCount": opt_in, "AdOptOutCount": opt_out, "TotalRunCount": total,
              "finalBaseline": baseline(), "violations": violations}
    print(json.dumps(result, indent=2))
    shutil.rmtree(data, ignore_errors=True)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
