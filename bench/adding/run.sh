#!/bin/sh
# Adding 1,000 files through "Add Folder..." against ffmpeg opening the same files.
# Usage: bench/adding/run.sh [build-dir]   (default: build)
# The folder holds 200 ten-second files each of wav, flac, mp3, ogg and m4a. ffmpeg opens them in
# five processes of 200 inputs each (no output, so it stops after probing the inputs). The adding
# side runs several rounds in one process, emptying the list between rounds, to show whether
# memory stays flat. Prints both wall times and their ratio (adding / ffmpeg; target: at most 2.5).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
bench=$build/bench/adding_bench
[ -x "$bench" ] || cmake --build "$build" --target adding_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
files=$work/files
mkdir -p "$src" "$files"

# One source per format, copied 200 times (the copies are separate files on disk).
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=10:sample_rate=44100" -ac 2 "$src/t.wav"
ffmpeg -v error -i "$src/t.wav" -c:a flac "$src/t.flac"
ffmpeg -v error -i "$src/t.wav" -c:a libmp3lame -b:a 128k "$src/t.mp3"
ffmpeg -v error -i "$src/t.wav" -c:a libvorbis -q:a 4 "$src/t.ogg"
ffmpeg -v error -i "$src/t.wav" -c:a aac -b:a 128k "$src/t.m4a"
for ext in wav flac mp3 ogg m4a; do
  i=0
  while [ $i -lt 200 ]; do
    cp "$src/t.$ext" "$files/f$(printf %03d $i).$ext"
    i=$((i + 1))
  done
done
sync

# Warm the page cache for both sides alike.
cat "$files"/* >/dev/null

best_ffmpeg=
for run in 1 2 3; do
  t0=$(date +%s.%N)
  for ext in wav flac mp3 ogg m4a; do
    set --
    for f in "$files"/*."$ext"; do set -- "$@" -i "$f"; done
    ffmpeg -hide_banner "$@" >/dev/null 2>&1 || true
  done
  t1=$(date +%s.%N)
  f=$(awk "BEGIN { print $t1 - $t0 }")
  best_ffmpeg=$(awk "BEGIN { b = \"$best_ffmpeg\"; print (b == \"\" || $f < b + 0) ? $f : b }")
done

out=$("$bench" "$files" 5)
echo "$out"
best_adding=$(echo "$out" | awk 'NR == 1 || $3 < b { b = $3 } END { print b }')
rows=$(echo "$out" | awk 'NR == 1 { print $4 }')
rss_first=$(echo "$out" | awk 'NR == 2 { print $5 }')
rss_last=$(echo "$out" | awk 'END { print $5 }')
ratio=$(awk "BEGIN { print $best_adding / $best_ffmpeg }")
printf 'ffmpeg  %.3f s (1000 inputs in 5 processes)\n' "$best_ffmpeg"
printf 'adding  %.3f s (%s rows listed; m4a is not an accepted extension and is refused unprobed)\n' "$best_adding" "$rows"
printf 'memory  %s kB after round 2, %s kB after the last round\n' "$rss_first" "$rss_last"
printf 'ratio   %.3f (adding / ffmpeg; target at most 2.5)\n' "$ratio"
