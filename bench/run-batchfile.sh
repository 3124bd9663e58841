#!/usr/bin/env bash
# Builds and runs the batch-file memory benchmark: a 400,000-row batch file (about 33 MB) taken
# and sent by the real main window to the service emulator on loopback, stopped by the user and
# broken off by a failing request part-way; peak resident memory above the idle window against
# the file's size. Arguments go to the benchmark: --rows N (400000), --sent N (2000).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DVOKA_BUILD_TESTS=ON
fi
cmake --build "$build" --target bench_batchfile voka_language_files -j2
"$build/bin/bench_batchfile" "$@"
