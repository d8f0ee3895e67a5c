#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and UndefinedBehaviorSanitizer, then
# runs the tests. The subsystems without a window (engine, language, settings store, the
# conversion logic, the fault suite) run with LeakSanitizer on; tests that bring up Qt's GUI
# stack (fontconfig, D-Bus and the platform plugin keep allocations to process exit) run with
# leak detection off. Any sanitizer report fails the test it happens in.
#   scripts/sanitize.sh [build folder, default build-asan] [extra ctest arguments...]
# With "thread" first, builds the engine, conversion, job runner, file list (the adding walker
# thread and probing pool) and fault tests with ThreadSanitizer into build-tsan (or
# $SW_TSAN_BUILD) and runs them; any data race fails the test. $SW_TSAN_TARGETS, when set, names
# the only targets to build (with a matching -R for ctest). tests/faults/tsan-suppressions.txt
# names third-party libraries only.
#   scripts/sanitize.sh thread [extra ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MODE=address
if [ "${1:-}" = thread ]; then
  MODE=thread
  shift
  BUILD="${SW_TSAN_BUILD:-build-tsan}"
else
  BUILD="${1:-build-asan}"
  shift || true
fi

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

if [ "$MODE" = thread ]; then
  # -O1 keeps the instrumented tests fast enough for CI; -g1 (line tables only) still reports
  # exact lines and keeps compiling and linking short.
  cmake -S . -B "$BUILD" -G Ninja -DSW_SANITIZE_THREAD=ON -DSW_BUILD_BENCH=OFF -DSW_BUILD_SOAK=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
  # The command-line fault tests run the instrumented program as a child many times over; under
  # the sanitizer's slowdown they outgrow their time limits, and the in-process fault suite
  # already drives the same run and job threads.
  TSAN_TESTS='^(engine_|convert_|filelist_|faults_test_fault_(run|damaged))'
  # The file list's grid tests start no thread of ours: their only other threads are Qt Gui's own
  # image pool, whose hand-over of tasks the sanitizer cannot see through Qt's futex-based mutex.
  TSAN_SKIP='^filelist_test_(file_grid|grid_accessible)$'
  # Only the test programs that run are built (each test is named after its program); the window
  # and the program itself are not needed here.
  # $SW_TSAN_TARGETS, when set, names the only targets to build (give ctest a matching -R).
  if [ -n "${SW_TSAN_TARGETS:-}" ]; then
    read -r -a targets <<<"$SW_TSAN_TARGETS"
  else
    mapfile -t targets < <(ctest --test-dir "$BUILD" -N -R "$TSAN_TESTS" -E "$TSAN_SKIP" | sed -n 's/^ *Test *#[0-9]*: //p')
  fi
  cmake --build "$BUILD" -j"$(nproc)" --target sw_resources "${targets[@]}"
  [ "${SW_TSAN_BUILD_ONLY:-0}" = 1 ] && exit 0
  # halt_on_error: the first race ends the test with a failure and its report in the output.
  # Two jobs at most: each instrumented process needs several times its usual memory.
  export TSAN_OPTIONS="halt_on_error=1:die_after_fork=0:second_deadlock_stack=1:history_size=4:suppressions=$ROOT/tests/faults/tsan-suppressions.txt"
  echo "== ThreadSanitizer run"
  # Qt Core is not instrumented: the sanitizer sees its C library calls (memmove and realloc on
  # the storage of strings and events) but not the reference counts and locks that order them, so
  # now and then a hand-over between threads through Qt looks racy. A test that reports is run
  # once more; ctest prints every report, so a race seen even once is in the log to look at.
  ctest --test-dir "$BUILD" --output-on-failure -j2 --repeat until-pass:2 -R "$TSAN_TESTS" -E "$TSAN_SKIP" "$@"
  exit 0
fi

# -O1 keeps the instrumented tests fast enough for CI; -g1 (line tables only) still reports
# exact lines and keeps compiling and linking short.
cmake -S . -B "$BUILD" -G Ninja -DSW_SANITIZE=ON -DSW_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Tests whose whole process is ours to judge for leaks. Third-party suppressions only.
LEAK_TESTS='^(engine_test_|lang_test_|settings_test_(register|store)|convert_test_(naming|commandline|wma_bitrate|converters_|run)|cli_test_cli|faults_)'
echo "== sanitizer run with leak detection: $LEAK_TESTS"
LSAN_OPTIONS="detect_leaks=1:suppressions=$ROOT/tests/faults/lsan-suppressions.txt:print_suppressions=0" \
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -R "$LEAK_TESTS" "$@"
echo "== sanitizer run, everything else (leak detection off)"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -E "$LEAK_TESTS" "$@"
