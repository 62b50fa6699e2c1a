#!/usr/bin/env bash
# Installs what the build needs (Debian packages, when missing and running as
# root), then configures, builds and runs every test twice: in the normal
# build and with AddressSanitizer and UndefinedBehaviorSanitizer; and then
# runs every fuzz target for a few seconds from its committed corpus. Ends
# with a summary of the three stages and the line "N passed, N failed".
# KORVO_JOBS caps the parallel jobs (default: every CPU).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux locales
          clang libclang-rt-dev llvm
          neovim)  # the Neovim host and its tests (label nvim)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "missing packages (install them, or run as root): ${missing[*]}" >&2
  fi
fi

# The DOS tests run KORVO.COM in DOSBox. Without it they report "skipped",
# so a machine where it cannot be installed still runs everything else.
if ! command -v dosbox >/dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing: dosbox"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dosbox ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dosbox; } ||
      echo "dosbox cannot be installed: the DOS tests will report skipped" >&2
  else
    echo "dosbox is missing (install it, or run as root): the DOS tests will report skipped" >&2
  fi
fi

jobs=${KORVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Each stage's CTest output is kept, to end on one summary of every stage
# (tests/ctest-summary). A stage that fails does not stop the later ones;
# the exit status is non-zero when anything failed.
logs=$(mktemp -d "${TMPDIR:-/tmp}/korvo-run-all.XXXXXX")
trap 'rm -rf "$logs"' EXIT
failed=0
# in_build PRESET COMMAND...: runs COMMAND; for the default preset, under
# the lock of build/, which samples/try-korvo takes to build there, so that
# the two never build in one tree at once nor relink under running tests
# (flock -o: the lock is not handed down to what the command starts).
in_build() {
  [ "$1" = default ] || { "${@:2}"; return; }
  mkdir -p build
  local status=0
  flock -n -E 75 -o build/.korvo-build.lock "${@:2}" || status=$?
  [ "$status" = 75 ] || return "$status"
  echo "waiting for the build that samples/try-korvo runs in build/" >&2
  flock -o build/.korvo-build.lock "${@:2}"
}
# stage PRESET [BUILD OPTIONS]: configures and builds PRESET, runs its tests.
stage() {
  local preset=$1
  if in_build "$preset" cmake --preset "$preset" >/dev/null &&
     in_build "$preset" cmake --build --preset "$preset" -j "$jobs" "${@:2}"; then
    local status=0
    in_build "$preset" ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$logs/$preset" || status=$?
    [ "$status" = 0 ] || { echo "== ctest exit $status" >> "$logs/$preset"; failed=1; }
  else
    echo "== build failed ($preset)" | tee "$logs/$preset"
    failed=1
  fi
}
for preset in default sanitize; do
  echo "== $preset build"
  stage "$preset"
done

echo "== fuzz targets, a few seconds each"
stage fuzz --target fuzz_targets

tests/ctest-summary default "$logs/default" sanitize "$logs/sanitize" fuzz "$logs/fuzz" || failed=1
exit "$failed"
