#!/usr/bin/env bash
# Loudness measuring's cost: ten 3-minute files per format converted by `sonwright --convert`
# with --replaygain off and with --replaygain track (album adds only the re-tagging at the end).
# Fixtures are generated once into $SW_BENCH_CACHE (default /tmp/sonwright-bench), never into the
# repository.
#
#   ./bench/loudness/run.sh [--quick] [--runs N] [--formats LIST] [--jobs N] [--no-build]
#
# --quick: 20-second files, one run per side.
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

bench_build sonwright

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
