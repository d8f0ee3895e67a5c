#!/usr/bin/env bash
# Installs the dependencies, builds Sonwright and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build
exec ./build/sonwright "$@"
