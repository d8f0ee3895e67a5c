#!/usr/bin/env bash
# Mirror benchmark: a library of short files converted once with `--existing update`, then the
# same command run again over the unchanged library. The re-run must only read each output's
# record and each source's size and time: targets at most 2 % of the first run's time and at
# most 1 s per 1,000 files. The library is generated into $SW_BENCH_CACHE (default
# /tmp/sonwright-bench), never into the repository.
#
#   ./bench/mirror/run.sh [--no-build] [--files N]
#
# SW_BENCH_MIRROR_FILES (or --files) sets the number of files (default 10000).
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

bench_build sonwright

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
