#!/bin/bash
# Builds the emulator and starts the window on the shipped file system.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUZU_TESTS=OFF -DRUZU_BENCH=OFF >/dev/null
cmake --build build/release --target ruzu7z-emu
exec build/release/ruzu7z-emu "$@"
