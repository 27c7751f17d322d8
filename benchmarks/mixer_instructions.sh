#!/bin/sh
# Instructions of one mixer pass (MIXER_CalcChannels) under callgrind, for
# the cleared and the full model of bench_mixer: each "x1000" case runs
# exactly 1000 passes, and only the pass itself is collected.
#   benchmarks/mixer_instructions.sh [BUILD_DIR]   (default build/test)
set -e
build=${1:-build/test}
bench="$build/benchmarks/bench_mixer"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for case in Cleared Full; do
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.$case" \
        --toggle-collect='MIXER_CalcChannels*' \
        "$bench" --benchmark_filter="BM_CalcChannels_${case}_x1000" >/dev/null 2>"$out/log.$case"
    total=$(sed -n 's/^summary: *//p' "$out/cg.$case")
    echo "$case: $((total / 1000)) instructions per pass ($total in 1000 passes)"
done
