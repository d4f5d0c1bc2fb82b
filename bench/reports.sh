#!/usr/bin/env bash
# Reports of a fixed set of runs, for comparing two builds byte for byte.
#
# Usage
#   bench/reports.sh GEOFIT3 GEN_NET OUTDIR
# Runs the built program with its answers piped in on examples/HILLNET (fixed datum and free
# network) and on generated networks of 100 and 1000 stations (free network, and 100 also with
# fixed coordinates), each with data snooping, one added constraint of each type and the final
# file, and leaves in OUTDIR, for every run CASE, CASE.sl1 (the report), CASE.st1 (the final file)
# and CASE.out (the frames printed on standard output). Two builds agree when
# `diff -r OUTDIR1 OUTDIR2` prints nothing.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 GEOFIT3 GEN_NET OUTDIR" >&2
  exit 2
fi
geofit3=$(realpath "$1")
gen_net=$(realpath "$2")
mkdir -p "$3"
out=$(realpath "$3")
examples=$(realpath "$(dirname "$0")/../examples")
work=$(mktemp -d /tmp/geofit3-reports-XXXXXX)
trap 'rm -rf "$work"' EXIT

# run CASE DATUM CONSTRAINTS...: adjusts NET.cor / NET.obn of the current directory.
run() {
  local name=$1 datum=$2
  shift 2
  local input="NET\n${datum}y\n"
  for c in "$@"; do input+="1\n${c} "; done
  input+="2\ny\n\n"
  printf "$input" | "$geofit3" >"$out/$name.out"
  cp NET.sl1 "$out/$name.sl1"
  cp NET.st1 "$out/$name.st1"
}

mkdir "$work/hill" && cd "$work/hill"
cp "$examples/HILLNET.cor" NET.cor
cp "$examples/HILLNET.obn" NET.obn
hill=("2\n1\n2\n858.955\n" "1\n1\n2\n8\n9\n" "3\n7\n1\n951.921\n" "4\n2\n8\n")
run hillnet_fixed "1\n1\n7\n5\n1\n0\n" "${hill[@]}"
run hillnet_free "2\n" "${hill[@]}"

for count in 100 1000; do
  mkdir "$work/gen$count" && cd "$work/gen$count"
  "$gen_net" "$count" 1 NET
  side=$(awk -v n="$count" 'BEGIN { s = int(sqrt(n)); if (s * s < n) s++; print s }')
  a=1 b=2 c=$((side + 1)) d=$((side + 2))
  gen=("1\n$a\n$b\n$d\n$c\n" "2\n$a\n$b\n300\n" "3\n$a\n$c\n300\n" "4\n$b\n$d\n")
  run "gen${count}_free" "2\n" "${gen[@]}"
  if [ "$count" -eq 100 ]; then run "gen${count}_fixed" "1\n1\n7\n2\n1\n0\n" "${gen[@]}"; fi
done
echo "reports in $out"
