#!/usr/bin/env bash
# Builds and runs the send benchmark: a 10,000-message batch through the main window to the
# service emulator on loopback, against wrk on the same send page. Needs wrk (scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DVOKA_BUILD_TESTS=ON
fi
cmake --build "$build" --target bench_send voka_language_files -j2
QT_QPA_PLATFORM=offscreen "$build/bin/bench_send"
