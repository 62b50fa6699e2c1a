#!/usr/bin/env bash
# The terminal view's speed, measured inside the view (YUMO_VIEW_TIMINGS)
# while it runs in a tmux terminal: a marking pass over a file of HITS
# lines, each a hit, from its first progress line to "Complete mark.", with
# the view's own part of it (drawing, pausing); then STEPS tag-jump steps,
# each from the key read to the screen that waits for the next key; then
# what the view and Korvo use of the processor while tag-jump mode waits
# for a key for 2 s. Last, the same pass with the scripted face, which
# never draws, for the cost of Korvo and the link alone. It measures, it
# passes or fails nothing.
#
#   tests/terminal/marking_pass_bench.sh BUILD_BIN [HITS] [STEPS]
#
# BUILD_BIN: the directory with yumo-standin, korvo and izgrep.
set -euo pipefail

bin=$(cd "${1:?usage: marking_pass_bench.sh BUILD_BIN [HITS] [STEPS]}" && pwd)
hits=${2:-1000}
steps=${3:-100}
STANDIN=$bin/yumo-standin KORVO_BINARY=$bin/korvo SAMPLES=/nonexistent FAKES=/nonexistent
source "$(dirname "$0")/lib.sh"

# Processor time of a process so far, in clock ticks (user + system).
# Processor time in microseconds, from the scheduler's own account: the
# clock ticks of /proc/PID/stat (10 ms each) are too coarse to tell a
# wake-up every 50 ms from none.
cpu_microseconds() {
  local fields
  read -r -a fields < "/proc/$1/schedstat"
  echo $((fields[0] / 1000))
}

for i in $(seq "$hits"); do echo "    total += hit_$i;"; done > "$work/many.c"
start_view YUMO_VIEW_TIMINGS="$work/timings" -- many.c
keys F9
wait_until "the option prompt" message_has "Korvo option string"
answer t
wait_until "the search word prompt" message_has "Search Word? ->"
answer "total"
wait_until "the file prompt" message_has "Search Files? ->"
answer many.c
patience=600 wait_until "tag-jump mode on the first hit" message_has "Korvo Tagjump"
status_has "marks $hits in file, $hits in all" || fail "not every hit was marked"

view=$(cat "$work/view.pid")
korvo=$(cat "/proc/$view/task/"*/children | xargs -n1 | head -1)
[ "$(cat "/proc/$korvo/comm")" = korvo ] || fail "Korvo is not the view's child"
view_before=$(cpu_microseconds "$view") korvo_before=$(cpu_microseconds "$korvo")
sleep 2
view_idle=$(($(cpu_microseconds "$view") - view_before)) korvo_idle=$(($(cpu_microseconds "$korvo") - korvo_before))

for step in $(seq 2 $((steps + 1))); do
  keys C-n
  wait_until "hit $step" status_has "line $step/"
done
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
keys C-q
view_exit_status > /dev/null
cat "$work/timings"
awk -v v="$view_idle" -v k="$korvo_idle" \
  'BEGIN { printf "idle in tag-jump mode, 2 s: the view %.1f ms, Korvo %.1f ms of processor time\n", v / 1000, k / 1000 }'

printf 'env PATH=%s:/usr/bin:/bin\ncwd %s\nopen many.c current\ntype total\ntype many.c\n' "$bin" "$work" > "$work/pass.scenario"
started=$(date +%s.%N)
"$bin/yumo-standin" --script "$work/pass.scenario" --korvo "$bin/korvo" --output "$work/pass.transcript"
ended=$(date +%s.%N)
grep -q "marks=1-\|marks=1,2," "$work/pass.transcript" || fail "the scripted pass marked nothing"
awk -v a="$started" -v b="$ended" 'BEGIN { printf "scripted face: the same run, whole, in %.2f s\n", b - a }'
