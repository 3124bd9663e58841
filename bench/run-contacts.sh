#!/usr/bin/env bash
# Builds and runs the address book benchmark: the window at 100,000 contacts against the bare
# SQL queries of the same rows.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DVOKA_BUILD_TESTS=ON
fi
cmake --build "$build" --target bench_contacts voka_language_files -j2
QT_QPA_PLATFORM=offscreen "$build/bin/bench_contacts"
