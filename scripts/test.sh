#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test with CTest; then the same
# tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run
# of every libFuzzer target (built with clang).
#   SW_SKIP_SANITIZE=1 / SW_SKIP_FUZZ=1 leave out the second and third parts.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ "${SW_SKIP_SANITIZE:-0}" != 1 ]; then
  ./scripts/sanitize.sh build-asan
fi
if [ "${SW_SKIP_FUZZ:-0}" != 1 ]; then
  ./scripts/fuzz.sh --short
fi
