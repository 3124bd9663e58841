#!/usr/bin/env bash
# Builds and runs the import benchmark: a 1,000,000-line text file (Big5 and UTF-8) and a
# 100,000-row .xlsx against bare reads of the same files, then the import window's event gaps.
# Arguments pick parts: text, xlsx, window (all when none).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DVOKA_BUILD_TESTS=ON
fi
cmake --build "$build" --target bench_import voka_language_files -j2
QT_QPA_PLATFORM=offscreen "$build/bin/bench_import" "$@"
