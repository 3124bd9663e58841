#!/usr/bin/env bash
# Builds and runs the send benchmarks: a 10,000-message batch through the main window, then
# through the send core with the outbox journal off and on, to the service emulator on loopback,
# against wrk on the same send page, then the journal's steps alone. Needs wrk (scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DVOKA_BUILD_TESTS=ON
fi
cmake --build "$build" --target bench_send bench_send_core bench_outbox voka_language_files -j2
QT_QPA_PLATFORM=offscreen "$build/bin/bench_send"
# The send core alone, with the outbox journal off and on.
"$build/bin/bench_send_core"
# The outbox journal alone: what each message's commit costs, without requests.
"$build/bin/bench_outbox"
