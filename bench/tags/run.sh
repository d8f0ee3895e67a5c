#!/usr/bin/env bash
# Tag-copying benchmark: the 10-file batch of 3-minute tagged FLAC files (with a 500 kB cover)
# converted by `sonwright --convert` to MP3 and to Ogg Vorbis, with and without --no-tags.
# Fixtures are generated once into $SW_BENCH_CACHE (default /tmp/sonwright-bench), never into
# the repository.
#
#   ./bench/tags/run.sh [--quick] [--runs N] [--no-build]
#
# --quick: 20-second files, one run per side.
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

bench_build sonwright bench_tag_step

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
