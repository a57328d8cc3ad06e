#!/usr/bin/env bash
# Runs the file-reader fuzz targets for a bounded time with clang's libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --fuzz
seconds="${FUZZ_SECONDS:-60}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVOSSA_BENCH=OFF >/dev/null
cmake --build build-fuzz --target serial_fuzz -j "$(nproc)"
mkdir -p build-fuzz/corpus/serial
build-fuzz/bin/serial_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 build-fuzz/corpus/serial tests/fuzz/corpus/serial
