#!/usr/bin/env bash
# Conversion benchmark: `sonwright --convert` against ffmpeg/lame/oggenc pipelines doing the same
# work, plus the event-loop latency probe. Fixtures are generated once into $SW_BENCH_CACHE
# (default /tmp/sonwright-bench), never into the repository.
#
#   ./bench/convert/run.sh [--quick] [--runs N] [--only CASES] [--no-latency] [--no-build]
#
# --quick: short fixtures (20-s batch files, a 5-minute long file), one run per side.
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

bench_build sonwright bench_convert_loop_latency

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
