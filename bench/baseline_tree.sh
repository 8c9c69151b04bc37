# Sourced by the bench/compare*.sh scripts: baseline_tree TOP BASE prints
# the source tree of commit BASE, unpacked (git archive) into
# TOP/build/baseline-<short commit>/src on first use.
baseline_tree() {
  local top=$1 rev src
  rev=$(git -C "$top" rev-parse --short "$2")
  src="$top/build/baseline-$rev/src"
  if [ ! -d "$src" ]; then
    mkdir -p "$src"
    git -C "$top" archive "$rev" | tar -x -C "$src"
  fi
  echo "$src"
}

# baseline_release SRC TARGET...: builds the targets of the unpacked tree SRC
# in its own release build, SRC/build/release.
baseline_release() {
  local src=$1
  shift
  cmake -S "$src" -B "$src/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$src/build/release" --target "$@" >/dev/null
}
