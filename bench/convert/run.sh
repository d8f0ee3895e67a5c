#!/usr/bin/env bash
# Conversion benchmark: `sonwright --convert` against ffmpeg/lame/oggenc pipelines doing the same
# work, plus the event-loop latency probe. Fixtures are generated once into $SW_BENCH_CACHE
# (default /tmp/sonwright-bench), never into the repository.
#
#   ./bench/convert/run.sh [--quick] [--runs N] [--only CASES] [--no-latency] [--no-build]
#                          [--install-peers]
#
# --quick: short fixtures (20-s batch files, a 5-minute long file), one run per side.
# --install-peers: installs soundconverter and the GStreamer plug-ins it needs (apt-get), for the
# comparison with its batch mode; without them those cases are skipped.
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

peers=0
rest=()
for a in "$@"; do
  if [ "$a" = --install-peers ]; then peers=1; else rest+=("$a"); fi
done
if [ "$peers" = 1 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y soundconverter gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
    gstreamer1.0-plugins-ugly gstreamer1.0-libav >/dev/null
fi

bench_args "${rest[@]}"

bench_build sonwright bench_convert_loop_latency

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
