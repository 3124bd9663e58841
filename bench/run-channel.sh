#!/usr/bin/env bash
# Builds and runs the channel benchmark: send GETs through one request channel to the
# service emulator on loopback, against wrk on the same URL, in requests per second and CPU time
# per request. Needs wrk (scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DVOKA_BUILD_TESTS=ON
fi
cmake --build "$build" --target bench_channel -j2
"$build/bin/bench_channel"
