#!/usr/bin/env bash
# run.sh BINARY SEEDS WORK SECONDS JOBS [fresh]: runs one fuzz target for SECONDS on JOBS
# processes, with the seed corpus SEEDS (tests/fuzz/corpus/NAME, read only), the dictionary
# tests/fuzz/NAME.dict when there is one, and WORK/corpus for the inputs it finds (emptied first
# with "fresh"); a finding is written to WORK/artifacts/ and fails the run. Prints the number of
# executions.
set -euo pipefail
binary=$(realpath "$1") seeds=$(realpath "$2") work=$(realpath -m "$3") seconds=$4 jobs=$5
[ "${6:-}" = fresh ] && rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
log=$work/log
options=()
[ "$jobs" -gt 1 ] && options+=(-fork="$jobs")
dict=$(dirname "$seeds")/../$(basename "$seeds").dict
[ -f "$dict" ] && options+=(-dict="$dict")
status=0
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "${options[@]}" "$work/corpus" "$seeds" > "$log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  tail -n 60 "$log"
  echo "$(basename "$binary"): FINDING (exit $status), input in $work/artifacts/"
  exit 1
fi
# Single process: "stat::number_of_executed_units"; fork mode: the last status line's "#N".
runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}' || true)
[ "$runs" -eq 0 ] && runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#' || true)
echo "$(basename "$binary"): ${runs:-0} executions in $seconds s on $jobs process(es), no finding"
