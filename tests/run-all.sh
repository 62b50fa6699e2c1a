#!/usr/bin/env bash
# Installs what the build needs (Debian packages, when missing and running as
# root), then configures, builds and runs every test twice: in the normal
# build and with AddressSanitizer and UndefinedBehaviorSanitizer; and then
# runs every fuzz target for a few seconds from its committed corpus.
# KORVO_JOBS caps the parallel jobs (default: every CPU).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux locales
          clang libclang-rt-dev llvm
          neovim libatomic1)  # neovim: the Neovim host and its tests (label nvim)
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
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz targets, a few seconds each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_targets
ctest --preset fuzz -j "$jobs"
