#!/usr/bin/env bash
# Times a marking pass of HITS hits (default 100000, a multiple of 10) over
# 10 open files through the Neovim plugin (shared region, Korvo's quickfix
# list on) against Neovim doing the same job itself: `cgetfile` of the same
# hit lines, then an extmark with a sign and a line highlight per hit. Each
# run is a fresh headless Neovim with the files open; the time is the job's
# alone, from after the files were opened. Runs interleaved (plugin, native,
# plugin, ...); prints median and min of RUNS runs each, their ratios and
# the load average before and after. Every run is checked (exit 0, every
# hit marked, Korvo's quickfix list as long as the hits).
#
#   tests/bench/nvim_native_bench.sh [BUILD_DIR] [RUNS] [HITS]
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${2:-5}
hits=${3:-100000}
files=10
command -v nvim >/dev/null || { echo "nvim_native_bench: no nvim" >&2; exit 2; }
die() { echo "nvim_native_bench: $*" >&2; exit 2; }
source "$repo/tests/bench/link_pass.sh"
((hits % files == 0)) || die "HITS must be a multiple of $files"

work=$(mktemp -d /tmp/korvo-nvim-native-XXXXXX)
trap 'rm -rf "$work"' EXIT
write_pass "$work" "$hits"
mkdir -p "$work/tmp"

one() {  # korvo|native -> seconds
  KORVO_BENCH_OUT="$work/seconds" nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$repo/editors/nvim" \
    --cmd "runtime plugin/korvo.lua" --cmd "lua package.path = '$repo/tests/bench/?.lua;' .. package.path" \
    -c "lua require('nvim_native_pass').main('$1', '$work', $hits, '$build/bin/korvo')" </dev/null >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; die "the $1 run failed"; }
  cat "$work/seconds"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: > "$work/korvo.times"; : > "$work/native.times"
for ((r = 0; r < runs; r++)); do
  one korvo >> "$work/korvo.times"
  one native >> "$work/native.times"
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
read -r km kmin _ < <(summarise < "$work/korvo.times")
read -r nm nmin _ < <(summarise < "$work/native.times")
echo "$hits hits over $files files, $runs interleaved runs each (seconds)"
printf 'plugin (shared region, quickfix on): median %.3f, min %.3f\n' "$km" "$kmin"
printf 'Neovim itself (cgetfile + extmarks): median %.3f, min %.3f\n' "$nm" "$nmin"
printf 'ratio plugin / Neovim itself: %.2f (medians), %.2f (mins)\n' "$(echo "$km / $nm" | bc -l)" "$(echo "$kmin / $nmin" | bc -l)"
