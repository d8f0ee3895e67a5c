#!/bin/sh
# Decode speed of the engine against the ffmpeg command line on the same 10-minute FLAC file.
# Usage: bench/decode/run.sh [build-dir]   (default: build). Prints both wall times and their ratio
# (engine / ffmpeg; at most about 1.1 is the target). Each side runs three times; the best counts.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
bench=$build/bench/decode_bench
[ -x "$bench" ] || cmake --build "$build" --target decode_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flac=$work/ten-minutes.flac
ffmpeg -v error -f lavfi -i "anoisesrc=d=600:c=pink:r=44100:a=0.3:seed=1" -ac 2 \
  -af "aformat=sample_fmts=s16" -c:a flac "$flac"

best_ffmpeg=
best_engine=
for i in 1 2 3; do
  t0=$(date +%s.%N)
  ffmpeg -v error -i "$flac" -f s16le - >/dev/null
  t1=$(date +%s.%N)
  f=$(awk "BEGIN { print $t1 - $t0 }")
  e=$("$bench" "$flac" | cut -d' ' -f1)
  best_ffmpeg=$(awk "BEGIN { b = \"$best_ffmpeg\"; print (b == \"\" || $f < b + 0) ? $f : b }")
  best_engine=$(awk "BEGIN { b = \"$best_engine\"; print (b == \"\" || $e < b + 0) ? $e : b }")
done
ratio=$(awk "BEGIN { print $best_engine / $best_ffmpeg }")
printf 'ffmpeg  %.3f s\nengine  %.3f s\nratio   %.3f (engine / ffmpeg)\n' "$best_ffmpeg" "$best_engine" "$ratio"
