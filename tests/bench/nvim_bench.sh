#!/usr/bin/env bash
# Times a whole marking pass of the real korvo hosted by headless Neovim
# (tests/nvim/run-scenario) against the scripted stand-in on the same
# scenario in the same run: HITS hits (default 10000) over 10 open files,
# over the socket and over the shared region, runs interleaved (stand-in,
# Neovim, stand-in, ...). Both count their requests only, and Neovim's time
# includes its own start (about 30 ms). Prints median and min of RUNS runs
# per case and the ratios. Every run is checked (exit 0, every hit marked).
# With MEMORY_HITS (default 100000) it then runs that many hits through
# Neovim once and prints its peak resident memory above its start.
#
#   [TRANSPORTS="socket shared"] [MEMORY_HITS=N] tests/bench/nvim_bench.sh [BUILD_DIR] [RUNS] [HITS]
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

# The scenario of tests/bench/link_bench.sh: NAME LINE: text hits, grouped
# by file, printed by a search tool that ignores its arguments.
make_case() {
  local dir=$1 count=$2 per_file=$(($2 / files))
  mkdir -p "$dir/src" "$dir/bin"
  awk -v dir="$dir" -v files="$files" -v lines="$((per_file * 2))" 'BEGIN {
    for (f = 0; f < files; f++) {
      name = sprintf("src/f%02d.c", f)
      for (l = 1; l <= lines; l++) {
        text = sprintf("    result = compute_value(index_%d, buffer, length); /* %d */", (l * 7) % 1000, l)
        print text > (dir "/" name)
        if (l % 2 == 1) printf "%s %d: %s\n", name, l, text > (dir "/hits.txt")
      }
      close(dir "/" name)
    }
  }'
  printf '#!/bin/sh\nexec cat %s/hits.txt\n' "$dir" > "$dir/bin/benchhits"
  chmod +x "$dir/bin/benchhits"
  {
    echo "env PATH=$dir/bin:/usr/bin:/bin"
    echo "env TMP={tmp}"
    echo "env KORVO=benchhits"
    echo "cwd $dir"
    for ((f = 0; f < files; f++)); do printf 'open src/f%02d.c\n' "$f"; done
    echo "type result"
    echo 'type "src/*.c"'
  } > "$dir/run.scenario"
}

check() {
  awk -v hits="$2" '/^== / { s = $2; next }
    s == "editor" && /^slot / { match($0, / marks=[^ ]*/); v = substr($0, RSTART + 7, RLENGTH - 7); if (v != "none") n += split(v, p, ",") }
    s == "exit" { e = $0 }
    END { if (e != "exit 0" || n != hits) { print "bad run: " e ", " n " marks" > "/dev/stderr"; exit 1 } }' "$1"
}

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
  check "$work/out" "$hits"
  echo "$end - $start" | bc -l
}

summarise() { sort -g | awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", m, t[1] }'; }

make_case "$work/case" "$hits"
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
  read -r sm smin < <(summarise < "$work/standin.$transport")
  read -r nm nmin < <(summarise < "$work/nvim.$transport")
  printf '%-7s stand-in %s %s   neovim %s %s   ratio of medians %.2f, of minima %.2f\n' \
    "$transport" "$sm" "$smin" "$nm" "$nmin" "$(echo "$nm / $sm" | bc -l)" "$(echo "$nmin / $smin" | bc -l)"
done

if ((memory_hits > 0)); then
  make_case "$work/big" "$memory_hits"
  start=$(now)
  KORVO_NVIM_COUNT=1 KORVO_NVIM_MEMORY="$work/memory" "$repo/tests/nvim/run-scenario" "$work/big/run.scenario" \
    --korvo "$bin/korvo" --output "$work/out"
  end=$(now)
  check "$work/out" "$memory_hits"
  read -r rss peak < "$work/memory"
  printf '%d hits through Neovim (shared region): %.2f s, resident at start %d KiB, peak %d KiB, %.1f MiB above the start\n' \
    "$memory_hits" "$(echo "$end - $start" | bc -l)" "$rss" "$peak" "$(echo "($peak - $rss) / 1024" | bc -l)"
fi
