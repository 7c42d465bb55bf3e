# The start every benchmark shares, sourced with `root` set to the checkout.

# Installs hyperfine and the packages named, builds tandrel's release build and sets
# `bin` to it. The build's own lines go to standard error.
build_tandrel() {
  "$root/scripts/deps" hyperfine "$@"
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build/release" --target tandrel >&2
  bin="$root/build/release/tandrel"
}

# A throw-away folder `work` (under TMPDIR, removed at exit) holding HOME, with git's
# identity set there and the system's git settings left out.
bench_home() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/tandrel-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" GIT_CONFIG_NOSYSTEM=1
  mkdir -p "$HOME"
  git config --global user.name bench
  git config --global user.email bench@example.com
}
