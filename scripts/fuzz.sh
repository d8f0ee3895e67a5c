#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs them.
#   scripts/fuzz.sh --short            every target for 20 s on its seed corpus (the test command)
#   scripts/fuzz.sh --time 600 lang    one target for ten minutes
# First every saved regression input is replayed; then each target fuzzes from its seed corpus
# into a scratch corpus in the build folder, so the seeds in the source tree stay small.
# A crash or hang leaves its input in <build>/artifacts/<target>/ and makes the script fail:
# copy it to tests/fuzz/<target>/regressions/ once the fault is fixed.
# A run longer than 25 s counts as a hang: the engine bounds opening (15 s) and each read (10 s).
# Environment: SW_FUZZ_BUILD (build folder, default build-fuzz), CC/CXX (default clang-14).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_PER_TARGET=20
SEED_ARGS=()
TARGETS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --short) SECONDS_PER_TARGET=20; SEED_ARGS=(-seed=1) ;;  # same sequence on every machine
    --time) SECONDS_PER_TARGET="$2"; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) TARGETS+=("$1") ;;
  esac
  shift
done
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(lang settings cdtrack decode cuesheet)

BUILD="${SW_FUZZ_BUILD:-build-fuzz}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
export CC="${CC:-clang-14}" CXX="${CXX:-clang++-14}"
cmake -S tests/fuzz -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target $(printf 'fuzz_%s ' "${TARGETS[@]}")

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen
# Leaks inside uninstrumented FFmpeg/FluidSynth/Qt start-up are not ours to judge here; the
# sanitizer test run covers our own leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
summary=()
for t in "${TARGETS[@]}"; do
  bin="$BUILD/fuzz_$t"
  seeds="$ROOT/tests/fuzz/$t/corpus"
  regressions="$ROOT/tests/fuzz/$t/regressions"
  work="$BUILD/corpus/$t"
  artifacts="$BUILD/artifacts/$t"
  scratch=$(mktemp -d "$BUILD/tmp.XXXXXX")
  mkdir -p "$work" "$artifacts"
  export TMPDIR="$scratch"

  mapfile -t saved < <(find "$regressions" -type f ! -name '.*' 2>/dev/null | sort)
  if [ ${#saved[@]} -gt 0 ]; then
    echo "== fuzz_$t: replaying ${#saved[@]} regression input(s)"
    if ! "$bin" -rss_limit_mb=2048 -timeout=25 "${saved[@]}" >"$BUILD/$t.replay.log" 2>&1; then
      tail -n 40 "$BUILD/$t.replay.log"
      echo "fuzz_$t: a regression input fails again"
      status=1
    fi
  fi

  echo "== fuzz_$t: ${SECONDS_PER_TARGET} s"
  log="$BUILD/$t.log"
  if "$bin" "${SEED_ARGS[@]}" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=25 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$work" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    grep -E "ERROR|SUMMARY|Test unit written|ALARM" "$log" | head -n 20 || true
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n1 || true)
  summary+=("fuzz_$t: $result, ${execs:-?} executions in ${SECONDS_PER_TARGET} s (${rate:-?}/s), ${cov:-cov: ?}, corpus $(find "$work" -type f | wc -l) files")
  rm -rf "$scratch"
done
printf '%s\n' "${summary[@]}"
exit $status
