#!/usr/bin/env bash
# A short fixed-seed run of every fuzz target over its seed corpus, all targets at once:
# scripts/fuzz-smoke.sh [BUILD_DIR [RUNS]] (default build-fuzz, 2000 executions each).
# New inputs go to a scratch folder, never into fuzz/corpus. Fails when a target finds a
# fault; the input is left in the scratch folder and named in the output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath "${1:-build-fuzz}")
runs=${2:-2000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
names=()
for fuzzer in "$build"/fuzz/fuzz_*; do
  [[ -x $fuzzer ]] || continue
  name=${fuzzer##*/fuzz_}
  [[ -d fuzz/corpus/$name ]] || { echo "fuzz smoke: no seed corpus for $name" >&2; exit 1; }
  mkdir -p "$scratch/$name/new"
  ( cd "$scratch/$name" &&
    "$fuzzer" -runs="$runs" -seed=1 -timeout=60 -max_len=8192 -artifact_prefix="$scratch/$name/" \
      new "$root/fuzz/corpus/$name" > log 2>&1 ) &
  pids+=($!)
  names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz smoke: ${names[$i]}: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$scratch/${names[$i]}/log")"
  else
    echo "fuzz smoke: ${names[$i]} FAILED:" >&2
    tail -n 40 "$scratch/${names[$i]}/log" >&2
    status=1
  fi
done
if [[ $status -ne 0 ]]; then
  trap - EXIT
  echo "fuzz smoke: inputs and logs kept in $scratch" >&2
fi
exit $status
