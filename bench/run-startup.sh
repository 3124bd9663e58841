#!/usr/bin/env bash
# Builds and runs the start-up benchmark: start to first paint of the main window against a bare
# Qt Widgets window, on the offscreen platform and on xcb under Xvfb. Optional argument: the
# number of runs of each program per setting (default 9), then another build of voka to time in
# its place.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DVOKA_BUILD_TESTS=ON
fi
cmake --build "$build" --target bench_startup -j2
uptime
"$build/bin/bench_startup" "$@"
