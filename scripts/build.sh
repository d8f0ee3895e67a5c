#!/usr/bin/env bash
# Configures and builds Sonwright into build/ (or $1).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
shift || true
cmake -S . -B "$BUILD" -G Ninja "$@"
cmake --build "$BUILD" -j"$(nproc)"
