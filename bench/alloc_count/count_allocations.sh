#!/usr/bin/env bash
# Allocations per frame of steady classic play, counted from outside the simulator: the same run for a short
# and a long stretch; what the longer one allocates on top, per extra frame, is the steady per-frame figure.
#   count_allocations.sh SIM COUNTER_LIB [INPUT] [SEED] [SHORT_SECONDS] [LONG_SECONDS]
set -euo pipefail
sim=$1 lib=$2 input=${3:-bot} seed=${4:-1} short=${5:-60} long=${6:-600}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
measure() {
  local json
  json=$(HOPLARK_ALLOC_REPORT="$report" LD_PRELOAD="$lib" "$sim" --input "$input" --seed "$seed" --seconds "$1" --json)
  local frames
  frames=$(printf '%s' "$json" | sed -n 's/.*"frames":\([0-9]*\).*/\1/p')
  read -r _ allocs _ bytes _ frees <"$report"
  echo "$frames $allocs $bytes"
}
read -r f1 a1 b1 < <(measure "$short")
read -r f2 a2 b2 < <(measure "$long")
if [ "$f2" -le "$f1" ]; then
  echo "input $input seed $seed: the run ended after $f2 frames, before the short stretch ($f1); nothing to compare" >&2
  exit 2
fi
awk -v f1="$f1" -v f2="$f2" -v a1="$a1" -v a2="$a2" -v b1="$b1" -v b2="$b2" -v in_="$input" -v s="$seed" 'BEGIN {
  printf "input %s seed %s: %d frames %d allocations, %d frames %d allocations: %.4f allocations and %.1f bytes per frame\n",
    in_, s, f1, a1, f2, a2, (a2 - a1) / (f2 - f1), (b2 - b1) / (f2 - f1) }'
