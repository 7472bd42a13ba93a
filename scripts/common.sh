# Shared by scripts/run and scripts/test: one build folder for both, so that
# what scripts/test has built, scripts/run starts at once (and the other way
# round). The tests and benchmarks are configured in it; scripts/run only
# builds the program itself.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${KOVRA_JOBS:-$(nproc)}"
BUILD="${KOVRA_BUILD_DIR:-$ROOT/build/test}"

# kovra_build [cmake --build options...], e.g. kovra_build --target kovra
kovra_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$BUILD" -j "$JOBS" "$@"
}
