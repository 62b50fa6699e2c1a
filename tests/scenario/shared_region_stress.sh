#!/usr/bin/env bash
# The shared region under the worst a small, busy machine does to it: RUNS
# marking passes of HITS hits at once, each korvo and its scripted stand-in
# held on one CPU (at most two CPUs in all) that a busy loop also wants,
# while random stand-ins and korvos are stopped (SIGSTOP) for a few
# milliseconds and continued at random moments; ROUNDS times over. Every
# run must end with status 0 and a transcript byte for byte that of a calm
# run over the socket: the same requests, the same final marks. Both hosts
# take batches of posted requests; the stand-in's odd runs offer a region
# that takes none (capability word 0), so both ways meet the stops. A run that
# hangs is killed after a minute and fails the test. Not a timed test: it
# prints how long the rounds took and how many stops they saw, nothing more.
# With --nvim the editor is headless Neovim with the Korvo plugin
# (tests/nvim/run-scenario) instead of the stand-in.
#
#   tests/scenario/shared_region_stress.sh [--nvim] BIN_DIR [RUNS] [ROUNDS] [HITS]
set -euo pipefail
editor=yumo-standin
if [[ ${1:-} = --nvim ]]; then editor=nvim; shift; fi
bin=$1
runs=${2:-8}
rounds=${3:-4}
hits=${4:-1000}
here=$(cd "$(dirname "$0")" && pwd)
files=10
die() { echo "shared_region_stress: $*" >&2; exit 1; }
# shellcheck source=tests/bench/link_pass.sh
source "$here/../bench/link_pass.sh"
command -v taskset >/dev/null || die "needs taskset"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvo-stress-XXXXXX")
loops=() stopped=''
cleanup() {
  local pid
  # Nothing is left stopped, and only what this script started is ended.
  if [[ -n $stopped ]]; then kill -CONT "$stopped" 2>/dev/null || true; fi
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

write_pass "$work" "$hits"
# The command of one run over TRANSPORT into TRANSCRIPT, PREFIX... before
# the driver, in the array driver.
driver_command() {
  local transport=$1 transcript=$2
  shift 2
  if [[ $editor = nvim ]]; then
    driver=(timeout -k 5 60 "$@" env KORVO_NVIM_COUNT=1 "$here/../nvim/run-scenario" "$work/run.scenario"
            --korvo "$bin/korvo" --transport "$transport" --output "$transcript")
  else
    driver=(timeout -k 5 60 "$@" "$bin/yumo-standin" --script "$work/run.scenario" --korvo "$bin/korvo"
            --transport "$transport" --count-requests --output "$transcript")
  fi
}
driver_command socket "$work/calm.transcript"
"${driver[@]}" || die "the calm run over the socket ended with status $?"
check_transcript "$work/calm.transcript" "$hits" > /dev/null || die "the calm run over the socket is broken"

# The last two CPUs this script may use (one on a machine of one), each
# with a busy loop of its own.
cpus=()
while read -r cpu; do cpus+=("$cpu"); done < <(
  taskset -cp $$ | sed 's/.*: *//' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | tail -n 2)
for cpu in "${cpus[@]}"; do
  taskset -c "$cpu" sh -c 'while :; do :; done' &
  loops+=($!)
done

# The first child of process PID, or nothing (the file ends without a
# newline, so read would report its end).
first_child() {
  local children
  children=$(cat "/proc/$1/task/$1/children" 2>/dev/null) || true
  echo "${children%% *}"
}

# The editor among the first descendants of process PID (timeout's child
# is the stand-in; Neovim runs under the shell of run-scenario), or nothing.
editor_under() {
  local pid=$1 depth
  for ((depth = 0; depth < 3; depth++)); do
    pid=$(first_child "$pid")
    [[ -n $pid ]] || return 0
    if [[ $(cat "/proc/$pid/comm" 2>/dev/null) = "$editor" ]]; then echo "$pid"; return 0; fi
  done
}

# Stops one of the pids given (an editor, or the korvo it runs) for 0-9
# ms, then waits 0-9 ms; a korvo is signalled only while it is one.
stop_one() {
  local target=$1 child
  if ((RANDOM % 2)); then
    child=$(first_child "$target")
    if [[ -n $child && $(cat "/proc/$child/comm" 2>/dev/null) = korvo ]]; then target=$child; fi
  fi
  stopped=$target
  kill -STOP "$target" 2>/dev/null || { stopped=''; return 0; }
  sleep "0.00$((RANDOM % 10))"
  kill -CONT "$target" 2>/dev/null || true
  stopped=''
  stops=$((stops + 1))
  sleep "0.00$((RANDOM % 10))"
}

stops=0 failed=0
start=$EPOCHREALTIME
for ((round = 1; round <= rounds; round++)); do
  pids=()
  for ((i = 0; i < runs; i++)); do
    transport=shared
    if [[ $editor != nvim ]] && ((i % 2)); then transport=shared-unbatched; fi
    driver_command "$transport" "$work/run$i.transcript" taskset -c "${cpus[i % ${#cpus[@]}]}"
    # The status goes to a file: on a machine that starts processes fast,
    # a pid can be taken again before the shell's wait asks for it.
    rm -f "$work/run$i.status"
    ("${driver[@]}" > "$work/run$i.out" 2>&1; echo $? > "$work/run$i.status") &
    pids+=($!)
  done
  while :; do
    live=()
    # A run's shell is alive, so its pid its own, until it has written the
    # status.
    for ((i = 0; i < runs; i++)); do
      [[ -e $work/run$i.status ]] || live+=("${pids[i]}")
    done
    ((${#live[@]})) || break
    pid=${live[RANDOM % ${#live[@]}]}
    host=$(editor_under "$pid")
    if [[ -n $host ]]; then stop_one "$host"; fi
    sleep 0.002
  done
  wait "${pids[@]}" 2>/dev/null || true
  for ((i = 0; i < runs; i++)); do
    status=$(cat "$work/run$i.status")
    if ((status != 0)); then
      echo "round $round, run $i: the driver ended with status $status" >&2
      cat "$work/run$i.out" >&2
      failed=$((failed + 1))
    elif ! cmp -s "$work/calm.transcript" "$work/run$i.transcript"; then
      echo "round $round, run $i: the transcript differs from the calm run's:" >&2
      diff "$work/calm.transcript" "$work/run$i.transcript" >&2 || true
      failed=$((failed + 1))
    fi
  done
done
awk -v a="$start" -v b="$EPOCHREALTIME" -v n="$((runs * rounds))" -v s="$stops" -v cpus="${cpus[*]}" \
  -v editor="$editor" 'BEGIN { printf "%d runs of %s on CPU %s in %.1f s, %d stops\n", n, editor, cpus, b - a, s }'
((failed == 0)) || die "$failed of $((runs * rounds)) runs failed"
