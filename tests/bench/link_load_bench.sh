#!/usr/bin/env bash
# Times link_bench.sh's marking pass (the real korvo, the scripted
# stand-in) while busy loops want the same CPUs, over the shared region and
# over the socket in the same run, for one or more builds, all interleaved:
# each round runs every case once, and within a case every build over every
# transport, so that the machine's changing load falls on all of them alike.
#
# A case is LOAD:HITS[:TRANSPORTS], LOAD one of
#   idle  no busy loop, the pair unpinned (link_bench.sh's unloaded pass)
#   lone  no busy loop, the pair held on one CPU (the first of PIN_CPUS)
#   one   the pair and one busy loop held on one CPU (the first of PIN_CPUS)
#   two   the pair and two busy loops held on two CPUs (both of PIN_CPUS),
#         a loop on each
#   all   a busy loop held on each CPU this script may use, the pair
#         unpinned
# The busy loops are children of this script, in its session, as a build
# started in the background from the editor's shell would be (a loop in
# another session competes as a group when the kernel's autogroups are on).
#
#   [CASES="one:100 ..."] [PIN_CPUS="A B"] \
#     tests/bench/link_load_bench.sh RUNS BUILD_DIR [BUILD_DIR...]
#
# Default CASES: one, two and all at 100 and 10,000 hits over both
# transports, and idle at 100,000 hits over the shared region. PIN_CPUS
# defaults to the first two CPUs this script may use. Every run is checked
# as in link_bench.sh (korvo exits 0, every hit marked, the same number of
# requests every time); a broken run stops the script with status 2. Prints
# for each case, build and transport the median, min and max wall time of
# the RUNS runs, and the ratio of the shared region's median to the
# socket's; the load average is given before and after each round.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/../.." && pwd)
files=10
die() { echo "link_load_bench: $*" >&2; exit 2; }
# shellcheck source=tests/bench/link_pass.sh
source "$repo/tests/bench/link_pass.sh"

(($# >= 2)) || die "usage: link_load_bench.sh RUNS BUILD_DIR [BUILD_DIR...]"
runs=$1
shift
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"
builds=("$@")
for build in "${builds[@]}"; do
  [[ -x $build/bin/korvo && -x $build/bin/yumo-standin ]] || die "no korvo and yumo-standin in $build/bin"
done
read -r -a cases <<< "${CASES:-one:100 two:100 all:100 one:10000 two:10000 all:10000 idle:100000:shared}"
command -v taskset >/dev/null || die "needs taskset"

# The CPUs this script may use, one a word.
allowed=()
while read -r cpu; do allowed+=("$cpu"); done < <(
  taskset -cp $$ | sed 's/.*: *//' | tr ',' '\n' | awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
read -r -a pin_cpus <<< "${PIN_CPUS:-${allowed[0]} ${allowed[1]:-}}"
((${#pin_cpus[@]} == 2)) || die "PIN_CPUS must name two CPUs"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvo-load-bench-XXXXXX")
[[ $work =~ ^[A-Za-z0-9/._-]+$ ]] || { rm -rf "$work"; die "work directory $work holds unusual characters"; }
loops=()
stop_loops() {
  local pid
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap 'stop_loops; rm -rf "$work"' EXIT

start_loops() {
  local cpu
  for cpu in "$@"; do
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    loops+=($!)
  done
}

# Checks the cases and writes each HITS' pass once.
for spec in "${cases[@]}"; do
  IFS=: read -r load hits transports <<< "$spec"
  [[ $load =~ ^(idle|lone|one|two|all)$ ]] || die "no load $load in case $spec"
  if ! [[ $hits =~ ^[1-9][0-9]*$ ]] || ((hits % files != 0 || hits / files > 32767 / 2)); then
    die "HITS in case $spec must be a multiple of $files, at most $((32767 / 2 * files))"
  fi
  for transport in ${transports:-shared socket}; do
    [[ $transport = shared || $transport = socket ]] || die "no transport $transport in case $spec"
  done
  [[ -d $work/h$hits ]] || write_pass "$work/h$hits" "$hits"
done

label() { basename "$1"; }

# One run: the pair (prefixed by PIN...), its wall time appended to the
# case's times file, its transcript checked.
time_pass() {
  local key=$1 build=$2 transport=$3 hits=$4 start status=0 requests
  shift 4
  local dir=$work/h$hits
  start=$EPOCHREALTIME
  "$@" "$build/bin/yumo-standin" --script "$dir/run.scenario" --korvo "$build/bin/korvo" --transport "$transport" \
    --count-requests --output "$dir/transcript" || status=$?
  elapsed_since "$start" >> "$work/$key.times"
  ((status == 0)) || die "$key: the scripted driver ended with status $status"
  requests=$(check_transcript "$dir/transcript" "$hits") || die "$key: korvo run broken"
  if [[ -f $dir/requests && $(cat "$dir/requests") != "$requests" ]]; then
    die "$key: request count changed between runs: $(cat "$dir/requests"), then $requests"
  fi
  echo "$requests" > "$dir/requests"
}

echo "CPUs allowed: ${allowed[*]}; pinned cases on CPU ${pin_cpus[0]} (one) and ${pin_cpus[*]} (two); $runs rounds"
for ((round = 1; round <= runs; round++)); do
  echo "round $round: load average before $(cut -d' ' -f1-3 /proc/loadavg)"
  for spec in "${cases[@]}"; do
    IFS=: read -r load hits transports <<< "$spec"
    pin=()
    case $load in
      idle) ;;
      lone) pin=(taskset -c "${pin_cpus[0]}") ;;
      one) pin=(taskset -c "${pin_cpus[0]}"); start_loops "${pin_cpus[0]}" ;;
      two) pin=(taskset -c "${pin_cpus[0]},${pin_cpus[1]}"); start_loops "${pin_cpus[@]}" ;;
      all) start_loops "${allowed[@]}" ;;
    esac
    for build in "${builds[@]}"; do
      for transport in ${transports:-shared socket}; do
        time_pass "$load-$hits-$(label "$build")-$transport" "$build" "$transport" "$hits" "${pin[@]}"
      done
    done
    stop_loops
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-6s %7s %-16s %-7s %10s %10s %10s\n' load hits build link median min max
for spec in "${cases[@]}"; do
  IFS=: read -r load hits transports <<< "$spec"
  for build in "${builds[@]}"; do
    shared_median='' socket_median=''
    for transport in ${transports:-shared socket}; do
      read -r median min max < <(summarise < "$work/$load-$hits-$(label "$build")-$transport.times")
      printf '%-6s %7s %-16s %-7s %9.3fs %9.3fs %9.3fs\n' "$load" "$hits" "$(label "$build")" "$transport" \
        "$median" "$min" "$max"
      printf -v "${transport}_median" '%s' "$median"
    done
    if [[ -n $shared_median && -n $socket_median ]]; then
      awk -v a="$shared_median" -v b="$socket_median" 'BEGIN { printf "%43s %.2f\n", "shared / socket, medians:", a / b }'
    fi
  done
done
