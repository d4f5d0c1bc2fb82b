#!/usr/bin/env bash
# cleanup_check.sh BINARY SEEDS: the project fuzz target BINARY leaves no working directory behind,
# however its process ends: normally; at a finding that libFuzzer ends with _Exit (an allocation
# beyond -malloc_limit_mb, reported as out-of-memory); at SIGABRT, which
# abort() of a broken expectation raises and libFuzzer's handler answers by writing the input and
# ending with _Exit; and at SIGKILL. Each run has a directory of its own as TMPDIR, which must be
# empty within a few seconds of the end (the target's watcher removes the directory once the
# process is gone). SEEDS is the seed corpus, copied so that the fuzzer adds nothing to it.
set -euo pipefail
binary=$(realpath "$1")
seeds=$(realpath "$2")
top=$(mktemp -d --tmpdir geofit3-cleanup.$(printf 'X%.0s' 1 2 3 4 5 6))
trap 'rm -rf "$top"' EXIT
failures=0

# A levelling line of 400 stations: the normal matrix alone takes 11 MB.
big=$top/big-input
{
  for i in $(seq 1 400); do echo "$i $((i * 10)).0 $((i % 7)).0 100.0"; done
  echo "== NET.obn =="
  for i in $(seq 1 399); do echo "$i $((i + 1)) 0 0.5 1.0 6 0 0"; done
} > "$big"

# expect_empty CASE DIR LOG: DIR empty within five seconds, else the case fails.
expect_empty() {
  for _ in $(seq 50); do
    [ -z "$(ls -A "$2")" ] && { echo "$1: no working directory left"; return; }
    sleep 0.1
  done
  echo "$1: FAILED, left behind: $(ls -A "$2")"
  tail -n 20 "$3"
  failures=$((failures + 1))
}

# expect_in_log CASE LOG TEXT: the fuzzer ended the way the case means.
expect_in_log() {
  grep -q -- "$3" "$2" || { echo "$1: FAILED, no \"$3\" in the log"; tail -n 20 "$2"; failures=$((failures + 1)); }
}

# run_case NAME: a fresh TMPDIR, artifacts and corpus copy for the case.
run_case() {
  tmp=$top/$1/tmp art=$top/$1/artifacts corpus=$top/$1/corpus log=$top/$1/log
  mkdir -p "$tmp" "$art" "$corpus"
  cp "$seeds"/* "$corpus"/
}

run_case normal
TMPDIR=$tmp "$binary" -runs=50 -artifact_prefix="$art/" "$corpus" > "$log" 2>&1
expect_empty normal "$tmp" "$log"

run_case out-of-memory
status=0
TMPDIR=$tmp "$binary" -malloc_limit_mb=1 -rss_limit_mb=4096 -artifact_prefix="$art/" "$big" > "$log" 2>&1 || status=$?
[ $status -ne 0 ] || { echo "out-of-memory: FAILED, the fuzzer found nothing"; failures=$((failures + 1)); }
expect_in_log out-of-memory "$log" "out-of-memory (malloc"
expect_empty out-of-memory "$tmp" "$log"

# signal_case NAME SIGNAL: the fuzzer started on the corpus and sent SIGNAL once its working
# directory exists.
signal_case() {
  run_case "$1"
  TMPDIR=$tmp "$binary" -max_total_time=60 -artifact_prefix="$art/" "$corpus" > "$log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    compgen -G "$tmp/geofit3-fuzz-*" > /dev/null && break
    sleep 0.1
  done
  sleep 1
  kill -s "$2" "$pid"
  wait "$pid" || true
}

signal_case abort ABRT
expect_in_log abort "$log" "deadly signal"
expect_empty abort "$tmp" "$log"

signal_case kill KILL
expect_empty kill "$tmp" "$log"

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
