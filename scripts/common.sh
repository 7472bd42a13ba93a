# Shared by scripts/run and scripts/test: configures and builds in build/<kind>.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${KOVRA_JOBS:-$(nproc)}"

kovra_build() {
  local dir="$1"; shift
  local extra=("$@")
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}"
  fi
  cmake --build "$dir" -j "$JOBS"
}
