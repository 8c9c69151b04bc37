# Sourced by the bench/compare_*.sh scripts: baseline_tree TOP BASE prints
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
