#!/usr/bin/env bash
# Several formats from one decode: ten 3-minute FLAC files converted to FLAC and Opus by one
# `sonwright --convert --format flac,opus` against two runs (--format flac, then --format opus).
# Target: the one run takes at most 0.9x the two runs' total wall time. Fixtures are generated
# once into $SW_BENCH_CACHE (default /tmp/sonwright-bench), never into the repository.
#
#   ./bench/outputs/run.sh [--quick] [--runs N] [--jobs N] [--formats LIST] [--no-build]
#
# --quick: 20-second files, one round.
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

bench_build sonwright

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
