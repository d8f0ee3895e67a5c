#!/usr/bin/env bash
# Naming benchmark: planning the output names of 10,000 tagged rows (tags already read, as the
# window's list keeps them) with the source-name rule, a pattern, and a pattern with safe names.
# Target: at most 1 ms per row.
#
#   ./bench/naming/run.sh [--no-build] [ROWS [ROUNDS [OUTPUT-FOLDER]]]
#
# SW_BENCH_BUILD names the build folder (default: build-bench, configured as Release).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../prepare.sh"

bench_args "$@"

bench_build bench_naming

exec "$build/bench/bench_naming" "${args[@]}"
