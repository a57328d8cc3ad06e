#!/usr/bin/env bash
# Runs the file-reader fuzz targets with clang's libFuzzer, each for a bounded time
# (FUZZ_SECONDS, default 60; FUZZ_TARGETS picks some of them). Each target grows its corpus in
# build-fuzz/corpus/NAME from the seeds in tests/fuzz/corpus/NAME; a finding stops the run with
# the crashing input saved as build-fuzz/findings/NAME-crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --fuzz
seconds="${FUZZ_SECONDS:-60}"
targets="${FUZZ_TARGETS:-serial scene script prefs settings}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVOSSA_BENCH=OFF >/dev/null
for t in $targets; do
    cmake --build build-fuzz --target "${t}_fuzz" -j "$jobs"
done
mkdir -p build-fuzz/findings
for t in $targets; do
    mkdir -p "build-fuzz/corpus/$t"
    dict=()
    [ "$t" = serial ] || dict=(-dict=tests/fuzz/json.dict) # the JSON readers share one dictionary
    echo "== ${t}_fuzz for ${seconds} s"
    build-fuzz/bin/"${t}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${dict[@]}" \
        -artifact_prefix="build-fuzz/findings/${t}-" -print_final_stats=1 \
        "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t"
done
