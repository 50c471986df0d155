#!/bin/bash
# Builds the libFuzzer targets with clang and runs each on a copy of its seed
# corpus; any finding fails the run. FUZZ_SECONDS is the time for all of them
# together, shared out evenly, so a new target does not make the run longer.
set -euo pipefail
cd "$(dirname "$0")/../.."
total=${FUZZ_SECONDS:-300}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DZAP_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAP_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=("$build"/*_fuzz)
seconds=$((total / ${#targets[@]}))
if [ "$seconds" -lt 1 ]; then seconds=1; fi
status=0
for target in "${targets[@]}"; do
    name=$(basename "$target" _fuzz)
    work=$(mktemp -d)
    if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/"; fi
    log="$build/$name.log"
    # The file readers' child processes leave crash files of libsigrok's own
    # crashes, which the program survives: the target's status is what counts,
    # and its artifacts are kept only with a finding.
    artifacts=$(mktemp -d)
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1; then
        echo "fuzz $name (${seconds} s): $(grep -E '^Done' "$log" | tail -1)"
    else
        echo "fuzz $name: FINDING"
        tail -40 "$log"
        for artifact in "$artifacts"/*; do [ -e "$artifact" ] && cp "$artifact" "$build/$name-$(basename "$artifact")"; done
        status=1
    fi
    rm -rf "$work" "$artifacts"
done
exit $status
