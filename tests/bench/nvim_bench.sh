#!/usr/bin/env bash
# Times a whole marking pass of the real korvo hosted by headless Neovim
# (tests/nvim/run-scenario) against the scripted stand-in on the same
# scenario in the same run: HITS hits (default 10000) over 10 open files,
# over the socket and over the shared region, runs interleaved (stand-in,
# Neovim, stand-in, ...). Both count their requests only, and Neovim's time
# includes its own start (about 30 ms). Prints median and min of RUNS runs
# per case and the ratios. Every run is checked (exit 0, every hit marked).
# With MEMORY_HITS (default 100000) it then runs that many hits through
# Neovim once and prints its peak resident memory above its start, and
# then QUICKFIX_RUNS (default 3) interleaved runs of as many hits with the
# quickfix list and without it (g:korvo_quickfix false), to show what the
# list costs.
#
#   [TRANSPORTS="socket shared"] [MEMORY_HITS=N] [QUICKFIX_RUNS=N] tests/bench/nvim_bench.sh [BUILD_DIR] [RUNS] [HITS]
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${2:-5}
hits=${3:-10000}
memory_hits=${MEMORY_HITS:-100000}
files=10
read -r -a transports <<< "${TRANSPORTS:-socket shared}"
bin=$build/bin
command -v nvim >/dev/null || { echo "nvim_bench: no nvim (apt-get install neovim)" >&2; exit 2; }

work=$(mktemp -d /tmp/korvo-nvim-bench-XXXXXX)
[[ ${BENCH_KEEP:-0} = 1 ]] && echo "kept $work" >&2 || trap 'rm -rf "$work"' EXIT

die() { echo "nvim_bench: $*" >&2; exit 2; }
# The pass of tests/bench/link_bench.sh (write_pass), its check
# (check_transcript) and summarise.
source "$repo/tests/bench/link_pass.sh"

now() { date +%s.%N; }

one() {  # host transport -> seconds
  local host=$1 transport=$2 start end
  start=$(now)
  if [[ $host = standin ]]; then
    "$bin/yumo-standin" --script "$work/case/run.scenario" --korvo "$bin/korvo" --transport "$transport" \
      --count-requests --output "$work/out"
  else
    KORVO_NVIM_COUNT=1 "$repo/tests/nvim/run-scenario" "$work/case/run.scenario" --korvo "$bin/korvo" \
      --transport "$transport" --output "$work/out"
  fi
  end=$(now)
  check_transcript "$work/out" "$hits" > /dev/null
  echo "$end - $start" | bc -l
}

write_pass "$work/case" "$hits"
for transport in "${transports[@]}"; do
  : > "$work/standin.$transport"; : > "$work/nvim.$transport"
done
for ((r = 0; r < runs; r++)); do
  for transport in "${transports[@]}"; do
    one standin "$transport" >> "$work/standin.$transport"
    one nvim "$transport" >> "$work/nvim.$transport"
  done
done
echo "$hits hits over $files files, $runs interleaved runs each (seconds: median min)"
for transport in "${transports[@]}"; do
  read -r sm smin _ < <(summarise < "$work/standin.$transport")
  read -r nm nmin _ < <(summarise < "$work/nvim.$transport")
  printf '%-7s stand-in %s %s   neovim %s %s   ratio of medians %.2f, of minima %.2f\n' \
    "$transport" "$sm" "$smin" "$nm" "$nmin" "$(echo "$nm / $sm" | bc -l)" "$(echo "$nmin / $smin" | bc -l)"
done

if ((memory_hits > 0)); then
  write_pass "$work/big" "$memory_hits"
  start=$(now)
  KORVO_NVIM_COUNT=1 KORVO_NVIM_MEMORY="$work/memory" "$repo/tests/nvim/run-scenario" "$work/big/run.scenario" \
    --korvo "$bin/korvo" --output "$work/out"
  end=$(now)
  check_transcript "$work/out" "$memory_hits" > /dev/null
  read -r rss peak < "$work/memory"
  printf '%d hits through Neovim (shared region): %.2f s, resident at start %d KiB, peak %d KiB, %.1f MiB above the start\n' \
    "$memory_hits" "$(echo "$end - $start" | bc -l)" "$rss" "$peak" "$(echo "($peak - $rss) / 1024" | bc -l)"
fi

quickfix_runs=${QUICKFIX_RUNS:-3}
if ((memory_hits > 0 && quickfix_runs > 0)); then
  : > "$work/qf.1"; : > "$work/qf.0"
  for ((r = 0; r < quickfix_runs; r++)); do
    for qf in 1 0; do
      start=$(now)
      KORVO_NVIM_QUICKFIX=$qf KORVO_NVIM_COUNT=1 "$repo/tests/nvim/run-scenario" "$work/big/run.scenario" \
        --korvo "$bin/korvo" --output "$work/out"
      end=$(now)
      check_transcript "$work/out" "$memory_hits" > /dev/null
      echo "$end - $start" | bc -l >> "$work/qf.$qf"
    done
  done
  read -r qm qmin _ < <(summarise < "$work/qf.1")
  read -r nm nmin _ < <(summarise < "$work/qf.0")
  printf '%d hits, %d interleaved runs each (seconds: median min): with the quickfix list %s %s, without %s %s\n' \
    "$memory_hits" "$quickfix_runs" "$qm" "$qmin" "$nm" "$nmin"
fi
