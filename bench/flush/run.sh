#!/usr/bin/env bash
# What the flush to disk of each finished output costs the 10-file batch (wall time with and
# without fsync/fdatasync, same binary, same run).
#
#   ./bench/flush/run.sh [--runs N] [--formats wav,flac] [--quick] [--no-build]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

bench_build sonwright bench_flush_nosync

exec python3 "$here/bench.py" --build "$build" "${args[@]}"
