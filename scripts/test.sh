#!/bin/bash
# Builds and runs every test: the normal build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers for a
# bounded time. Starts its own Xvfb for the window tests.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh test
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

# A private X server for the tests that open the real window. Xvfb picks a
# free display itself and reports it once it accepts connections, so two
# test runs on one machine cannot take the same one.
if [ -z "$DISPLAY" ] || [ -n "$CI" ]; then
  XVFB_DIR=$(mktemp -d)
  mkfifo "$XVFB_DIR/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$XVFB_DIR/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true; rm -rf "$XVFB_DIR"' EXIT
  read -r DISP <"$XVFB_DIR/display" || true
  [ -n "$DISP" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=:$DISP
fi

echo "== build (RelWithDebInfo)"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$JOBS"
echo "== tests"
(cd build/test && ctest -j "$JOBS" --output-on-failure)

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRUZU_SANITIZE=ON -DRUZU_BENCH=OFF >/dev/null
cmake --build build/asan -j "$JOBS"
echo "== tests under sanitizers"
(cd build/asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest -j "$JOBS" --output-on-failure)

echo "== fuzzers (${FUZZ_SECONDS} s each)"
# Optimised like the libFuzzer documentation advises: unoptimised
# instrumented code made every input several times slower.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DRUZU_FUZZ=ON -DRUZU_TESTS=OFF -DRUZU_WINDOW=OFF -DRUZU_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$JOBS"
# Each fuzzer runs as JOBS worker processes sharing one corpus folder (each
# takes up what the others found), so the inputs tried in FUZZ_SECONDS grow
# with the cores; the workers' logs are in build/fuzz/logs/<fuzzer>/.
top=$(pwd)
for f in build/fuzz/tests/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  logs=build/fuzz/logs/$name
  mkdir -p build/fuzz/corpus/$name
  rm -rf "$logs" && mkdir -p "$logs"
  (cd "$logs" && ASAN_OPTIONS=detect_leaks=0 "$top/$f" -jobs="$JOBS" -workers="$JOBS" \
     -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$top/build/fuzz/$name-" \
     "$top/build/fuzz/corpus/$name" $( [ -d "$corpus" ] && echo "$top/$corpus" ) > run.log 2>&1) \
     || { tail -60 "$logs/run.log"; echo "fuzzer $name failed"; exit 1; }
  echo "-- $name: $(cat "$logs"/fuzz-*.log | sed -n 's/^Done \([0-9]*\) runs.*/\1/p' | awk '{n+=$1} END {print n+0}') inputs"
done
echo "all test stages passed"
