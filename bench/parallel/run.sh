#!/usr/bin/env bash
# Parallel benchmark: 1,000 short files converted by GNU parallel, one `sonwright --convert` call
# per file two at a time, against one `--convert --jobs 2` run over the same files. Prints the
# start-up cost each call adds (target: under 60 ms). The files are generated into
# $SW_BENCH_CACHE (default /tmp/sonwright-bench), never into the repository.
#
#   ./bench/parallel/run.sh [--no-build] [--files N]
#
# SW_BENCH_PARALLEL_FILES (or --files) sets the number of files (default 1000).
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

command -v parallel >/dev/null || { echo "GNU parallel is not installed (scripts/install-deps.sh)"; exit 1; }
bench_build sonwright

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
