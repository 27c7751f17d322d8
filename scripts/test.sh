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
for f in build/fuzz/tests/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  mkdir -p build/fuzz/corpus/$name
  echo "-- $name"
  ASAN_OPTIONS=detect_leaks=0 "$f" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=0 build/fuzz/corpus/$name $( [ -d "$corpus" ] && echo "$corpus" ) > build/fuzz/$name.log 2>&1 \
     || { tail -50 build/fuzz/$name.log; echo "fuzzer $name failed"; exit 1; }
done
echo "all test stages passed"
