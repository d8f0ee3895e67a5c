#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test with CTest; then the same
# tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer, the engine,
# conversion and fault tests in a build with ThreadSanitizer, and a short run of every libFuzzer
# target (built with clang).
#   SW_SKIP_SANITIZE=1 / SW_SKIP_TSAN=1 / SW_SKIP_FUZZ=1 leave out the second, third and fourth parts.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The engine's bad-input test gets its own AddressSanitizer copy only when the sanitizer build,
# which runs every engine test instrumented, is left out.
ENGINE_ASAN=OFF
[ "${SW_SKIP_SANITIZE:-0}" = 1 ] && ENGINE_ASAN=ON
./scripts/build.sh build -DSW_ENGINE_ASAN_TEST=$ENGINE_ASAN
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j"$(nproc)" -LE xvfb
# The tests on a private X server depend on a window manager's timing; one that fails is run once
# more, and both runs stay in the log.
ctest --test-dir build --output-on-failure -j"$(nproc)" -L xvfb --repeat until-pass:2
if [ "${SW_SKIP_SANITIZE:-0}" != 1 ]; then
  ./scripts/sanitize.sh build-asan
fi
if [ "${SW_SKIP_TSAN:-0}" != 1 ]; then
  ./scripts/sanitize.sh thread
fi
if [ "${SW_SKIP_FUZZ:-0}" != 1 ]; then
  ./scripts/fuzz.sh --short
fi
