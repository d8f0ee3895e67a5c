#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and UndefinedBehaviorSanitizer, then
# runs the tests. The subsystems without a window (engine, language, settings store, the
# conversion logic, the fault suite) run with LeakSanitizer on; tests that bring up Qt's GUI
# stack (fontconfig, D-Bus and the platform plugin keep allocations to process exit) run with
# leak detection off. Any sanitizer report fails the test it happens in.
#   scripts/sanitize.sh [build folder, default build-asan] [extra ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD="${1:-build-asan}"
shift || true

# -O1 keeps the instrumented tests fast enough for CI while still reporting exact lines.
cmake -S . -B "$BUILD" -G Ninja -DSW_SANITIZE=ON -DSW_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Tests whose whole process is ours to judge for leaks. Third-party suppressions only.
LEAK_TESTS='^(engine_test_|lang_test_|settings_test_(register|store)|convert_test_(naming|commandline|wma_bitrate|converters_|run)|cli_test_cli|faults_)'
echo "== sanitizer run with leak detection: $LEAK_TESTS"
LSAN_OPTIONS="detect_leaks=1:suppressions=$ROOT/tests/faults/lsan-suppressions.txt:print_suppressions=0" \
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -R "$LEAK_TESTS" "$@"
echo "== sanitizer run, everything else (leak detection off)"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -E "$LEAK_TESTS" "$@"
