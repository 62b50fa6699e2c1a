#!/usr/bin/env bash
# Times a whole marking pass of the real korvo over the real link: a result
# of HITS hits spread over 10 open files, with the scripted stand-in as the
# editor (it records pauses and never sleeps), from the start of
# `yumo-standin --script` to its end, over the shared region and over the
# socket alone (TRANSPORTS, default "shared socket"); each again with both
# processes held on one CPU (taskset), since waking the other side on
# another CPU can cost more than everything else. The transcript keeps only
# the number of requests (--count-requests). For comparison, in the same run on the same machine,
# times `vim -es -q` loading the same hit lines as a quickfix list. Prints
# median and min of RUNS runs per case and the ratios to vim. Every
# run is checked first (korvo exits 0 and leaves every hit marked, vim
# exits 0 and holds every hit), so a broken run never reports a figure.
#
#   [TRANSPORTS="shared socket"] tests/bench/link_bench.sh [BUILD_DIR] [RUNS] [HITS]
#
# BUILD_DIR defaults to build/ in the repository; configure it with
# -DCMAKE_BUILD_TYPE=Release for figures worth quoting. Missing korvo or
# yumo-standin are built there with `cmake --build`. HITS (default 10000)
# must be a multiple of 10. LINK_BENCH_KEEP=1 leaves the work directory
# (files, hits, scenario, last transcript) on disk for profiling.
set -euo pipefail
export LC_ALL=C  # a '.' in EPOCHREALTIME and in awk's figures

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build}
runs=${2:-5}
hits=${3:-10000}
files=10
read -r -a transports <<< "${TRANSPORTS:-shared socket}"
for transport in "${transports[@]}"; do
  [[ $transport = shared || $transport = shared-unbatched || $transport = socket ]] || { echo "link_bench: no transport $transport" >&2; exit 2; }
done

die() { echo "link_bench: $*" >&2; exit 2; }
# shellcheck source=tests/bench/link_pass.sh
source "$repo/tests/bench/link_pass.sh"

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"
if ! [[ $hits =~ ^[1-9][0-9]*$ ]] || ((hits % files != 0)); then die "HITS must be a positive multiple of $files"; fi
per_file=$((hits / files))
# Hits sit on every other line; korvo's line numbers are signed 16-bit words.
max_per_file=$((32767 / 2))
((per_file <= max_per_file)) || die "HITS must be at most $((max_per_file * files))"

bin=$build/bin
if [[ ! -x $bin/korvo || ! -x $bin/yumo-standin ]]; then
  [[ -f $build/CMakeCache.txt ]] || die "no configured build in $build (cmake -S $repo -B $build -DCMAKE_BUILD_TYPE=Release)"
  cmake --build "$build" --target korvo yumo-standin >&2
fi

if ! command -v vim >/dev/null; then
  if [[ $(id -u) = 0 ]] && command -v apt-get >/dev/null; then
    echo "installing vim" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends vim >&2
  else
    echo "link_bench: no vim (install Debian's vim package, or run as root); timing korvo only" >&2
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvo-link-bench-XXXXXX")
# The work directory goes into scenario words and a shell script as it is.
[[ $work =~ ^[A-Za-z0-9/._-]+$ ]] || { rm -rf "$work"; die "work directory $work holds unusual characters"; }
if [[ ${LINK_BENCH_KEEP:-0} = 1 ]]; then
  echo "work directory kept: $work" >&2
  where_transcript="the transcript is $work/transcript"
else
  trap 'rm -rf "$work"' EXIT
  where_transcript="run again with LINK_BENCH_KEEP=1 to keep the transcript"
fi

write_pass "$work" "$hits"

# One scripted run over TRANSPORT, its wall time appended to TIMES_FILE;
# PREFIX... runs the driver (taskset, or nothing).
time_korvo() {
  local times_file=$1 transport=$2 start status requests
  shift 2
  start=$EPOCHREALTIME
  status=0
  "$@" "$bin/yumo-standin" --script "$work/run.scenario" --korvo "$bin/korvo" --transport "$transport" \
    --count-requests --output "$work/transcript" || status=$?
  elapsed_since "$start" >> "$times_file"
  ((status == 0)) || die "the scripted driver ended with status $status"
  requests=$(check_transcript "$work/transcript" "$hits") || die "korvo run broken; $where_transcript"
  if [[ -n ${korvo_requests:-} && $requests != "$korvo_requests" ]]; then
    die "request count changed between runs: $korvo_requests, then $requests"
  fi
  korvo_requests=$requests
}

vim_command=(vim -N -u NONE -i NONE -es --cmd 'set efm=%f\ %l:\ %m' -q hits.txt)

# 'efm' must be set with --cmd: -q reads the file before any -c command.
check_vim() {
  local loaded
  (cd "$work" && "${vim_command[@]}" -c 'call writefile([len(filter(getqflist(), "v:val.valid"))], "vim.count")' -c 'qa!') ||
    die "vim failed to load the hits"
  loaded=$(cat "$work/vim.count")
  [[ $loaded = "$hits" ]] || die "vim loaded $loaded valid hits, expected $hits"
}

time_vim() {
  local start status=0
  start=$EPOCHREALTIME
  (cd "$work" && "${vim_command[@]}" -c 'qa!') || status=$?
  elapsed_since "$start" >> "$work/vim.times"
  ((status == 0)) || die "vim ended with status $status"
}

have_vim=0
if command -v vim >/dev/null; then have_vim=1; fi
# Both processes on the first CPU this script may use: the link's round trip
# then wakes no other processor.
pin=()
if command -v taskset >/dev/null; then
  cpu=$(taskset -cp $$ | sed 's/.*: *//; s/[^0-9].*//')
  pin=(taskset -c "$cpu")
fi

echo "$hits hits over $files open files; $runs runs per case, interleaved"
if ((have_vim)); then check_vim; fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < runs; i++)); do
  for transport in "${transports[@]}"; do
    time_korvo "$work/$transport.times" "$transport"
    if ((${#pin[@]})); then time_korvo "$work/$transport-pinned.times" "$transport" "${pin[@]}"; fi
  done
  if ((have_vim)); then time_vim; fi
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

report_korvo() {
  local label=$1 median min
  read -r median min _ < <(summarise < "$2")
  awk -v label="$label" -v median="$median" -v min="$min" -v requests="$korvo_requests" -v hits="$hits" 'BEGIN {
    printf "%s median %.3f s, min %.3f s; %d requests (%.1f per hit), %.2f us per request (median), %.2f (min)\n",
           label, median, min, requests, requests / hits, median / requests * 1e6, min / requests * 1e6
  }'
  echo "$median $min" > "$2.summary"
}

cases=()
for transport in "${transports[@]}"; do
  report_korvo "$(printf '%-6s korvo + yumo-standin:  ' "$transport")" "$work/$transport.times"
  cases+=("$transport")
  if ((${#pin[@]})); then
    report_korvo "$(printf '%-6s the same on CPU %-4s' "$transport" "$cpu:")" "$work/$transport-pinned.times"
    cases+=("$transport-pinned")
  fi
done
if ((have_vim)); then
  read -r vim_median vim_min _ < <(summarise < "$work/vim.times")
  awk -v median="$vim_median" -v min="$vim_min" 'BEGIN {
    printf "vim -es -q (quickfix list):    median %.3f s, min %.3f s\n", median, min
  }'
  for case in "${cases[@]}"; do
    read -r median min < "$work/$case.times.summary"
    awk -v case="$case" -v k="$median" -v v="$vim_median" -v km="$min" -v vm="$vim_min" 'BEGIN {
      printf "ratio %s / vim: %.2f (medians), %.2f (mins)\n", case, k / v, km / vm
    }'
  done
fi
