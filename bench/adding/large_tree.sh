#!/bin/sh
# Adding a tree of 10,000 short files in the background (as the window does with "Include
# subfolders"), against ffmpeg opening the same files.
# Usage: bench/adding/large_tree.sh [build-dir]   (default: build)
# The tree: 10 artists x 10 albums x 100 half-second files, a fifth each of wav, flac, mp3, ogg
# and m4a. ffmpeg opens them in processes of 200 inputs each (no output, so it stops after
# reading the inputs' headers), two processes at a time as the adding side uses both cores.
# Targets: at most 1.5 ms per file, the event loop never later than 50 ms, under 150 MB resident
# after adding. The bench also prints the timer's lateness with nothing to do (idle_*), the
# machine's own noise on a shared machine.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
bench=$build/bench/bench_large_tree_add
[ -x "$bench" ] || cmake --build "$build" --target bench_large_tree_add
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
tree=$work/Library
mkdir -p "$src"

ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=0.5:sample_rate=22050" -ac 1 "$src/t.wav"
ffmpeg -v error -i "$src/t.wav" -c:a flac "$src/t.flac"
ffmpeg -v error -i "$src/t.wav" -c:a libmp3lame -b:a 64k "$src/t.mp3"
ffmpeg -v error -i "$src/t.wav" -c:a libvorbis -q:a 2 "$src/t.ogg"
ffmpeg -v error -i "$src/t.wav" -c:a aac -b:a 64k "$src/t.m4a"
exts="wav flac mp3 ogg m4a"
a=0
while [ $a -lt 10 ]; do
  b=0
  while [ $b -lt 10 ]; do
    d="$tree/Artist $a/Album $b (Deluxe Edition)"
    mkdir -p "$d"
    i=0
    while [ $i -lt 100 ]; do
      set -- $exts
      shift $((i % 5))
      cp "$src/t.$1" "$d/$((i + 1)) Track title number $((i + 1)).$1"
      i=$((i + 1))
    done
    b=$((b + 1))
  done
  a=$((a + 1))
done
sync
cat "$tree"/*/*/* >/dev/null
find "$tree" -type f | sort >"$work/list"
total=$(wc -l <"$work/list")
split -l 200 "$work/list" "$work/chunk."

best_ffmpeg=
for run in 1 2 3; do
  t0=$(date +%s.%N)
  ls "$work"/chunk.* | xargs -P 2 -I{} sh -c \
    'list=$1; set --; while IFS= read -r f; do set -- "$@" -i "$f"; done <"$list"; ffmpeg -hide_banner "$@" >/dev/null 2>&1 || true' _ {}
  t1=$(date +%s.%N)
  f=$(awk "BEGIN { print $t1 - $t0 }")
  best_ffmpeg=$(awk "BEGIN { b = \"$best_ffmpeg\"; print (b == \"\" || $f < b + 0) ? $f : b }")
done

best=
for run in 1 2 3; do
  out=$("$bench" "$tree")
  echo "round $run: $(echo "$out" | tr '\n\t' '  ')"
  ms=$(echo "$out" | awk '$1 == "ms_per_file" { print $2 }')
  if [ -z "$best" ] || awk "BEGIN { exit !($ms < $best) }"; then best=$ms; best_out=$out; fi
done
echo "$best_out"
ffmpeg_ms=$(awk "BEGIN { print $best_ffmpeg * 1000 / $total }")
printf 'ffmpeg  %.3f ms per file (%s inputs, 200 per process, 2 at a time)\n' "$ffmpeg_ms" "$total"
printf 'adding  %s ms per file (target at most 1.5)\n' "$best"
printf 'ratio   %.3f (adding / ffmpeg)\n' "$(awk "BEGIN { print $best / $ffmpeg_ms }")"
