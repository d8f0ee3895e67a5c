#!/usr/bin/env bash
# Event-loop latency of the real window while 1,000 rows are added and converted with two
# simultaneous conversions. The source file is made once into $SW_BENCH_CACHE (default
# /tmp/sonwright-bench), never into the repository.
#
#   ./bench/window/run.sh [--rows N] [--jobs N] [--format wav|mp3] [--no-build]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"
cache="${SW_BENCH_CACHE:-/tmp/sonwright-bench}"

bench_args "$@"
bench_build bench_window_latency

mkdir -p "$cache"
source="$cache/window-row.wav"
if [ ! -f "$source" ]; then
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=3:sample_rate=44100" -ac 2 "$source"
fi
exec "$build/bench/bench_window_latency" --source "$source" --work "$cache/window-work" "${args[@]}"
