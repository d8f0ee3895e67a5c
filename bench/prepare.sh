# Sourced by the benches' run.sh scripts: the repository, the Release build folder they share
# (SW_BENCH_BUILD, default build-bench) and their common --no-build option.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SW_BENCH_BUILD:-$repo/build-bench}"

# bench_args ARG...: `args` gets the arguments without --no-build; `build_it` says whether to build.
bench_args() {
  build_it=1
  args=()
  local a
  for a in "$@"; do
    case "$a" in
      --no-build) build_it=0 ;;
      *) args+=("$a") ;;
    esac
  done
}

# bench_build TARGET...: builds the targets (configuring the folder once) unless --no-build.
bench_build() {
  [ "$build_it" = 1 ] || return 0
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" --target "$@" -j2
}
