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
repo="$(cd "$here/../.." && pwd)"
build="${SW_BENCH_BUILD:-$repo/build-bench}"

build_it=1
args=()
for a in "$@"; do
  case "$a" in
    --no-build) build_it=0 ;;
    *) args+=("$a") ;;
  esac
done

if [ "$build_it" = 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" --target sonwright bench_convert_loop_latency -j2
fi

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
