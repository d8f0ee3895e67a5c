#!/usr/bin/env bash
# The full soak: 1,000 rows of small real files converted to each output format, with the
# process's descriptors, threads and resident memory compared at the start and the end, and every
# output decoded by FFmpeg. Takes a long while; CTest runs a reduced batch instead.
#   tests/soak/run.sh [build folder, default build] [rows, default 1000]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD="${1:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
ROWS="${2:-1000}"
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target soak_test_soak
cd "$BUILD/tests"
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy SW_REAL_AUDIO="$ROOT/../shared/real-audio" \
  SW_BUILD_DIR="$BUILD" SW_SOURCE_DIR="$ROOT" \
  SW_SOAK_ROWS="$ROWS" SW_SOAK_FORMATS="${SW_SOAK_FORMATS:-wav,wma,mp3,ogg}" \
  ./soak_test_soak | tee soak.log | grep -E '^SOAK|FAILED|PASSED'
