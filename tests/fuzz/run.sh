#!/bin/bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on
# a copy of its seed corpus; any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DZAP_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

status=0
for target in "$build"/*_fuzz; do
    name=$(basename "$target" _fuzz)
    work=$(mktemp -d)
    if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/"; fi
    log="$build/$name.log"
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/$name-" "$work" >"$log" 2>&1; then
        echo "fuzz $name: $(grep -E '^Done' "$log" | tail -1)"
    else
        echo "fuzz $name: FINDING"
        tail -40 "$log"
        status=1
    fi
    rm -rf "$work"
done
exit $status
