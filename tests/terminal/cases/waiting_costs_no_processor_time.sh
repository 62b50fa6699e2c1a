#!/usr/bin/env bash
# Nothing spins while it waits: neither the view nor Korvo uses more than
# 1% of a processor over 2 s while tag-jump mode waits for a key, or while
# a compiler mode's command runs and both wait for it to end. Processor
# time, not wall time, is compared, so a busy machine does not change the
# outcome.
source "$(dirname "$0")/../lib.sh"

cpu_ticks() {
  local fields
  read -r -a fields < "/proc/$1/stat"
  echo $((fields[13] + fields[14]))
}
korvo_pid() { cat "/proc/$(cat "$work/view.pid")/task/"*/children | xargs -n1 | head -1; }
# At most 1% of 2 s: 20 ms, in clock ticks (at least one, for rounding).
allowed=$(( $(getconf CLK_TCK) * 2 / 100 )); [ "$allowed" -ge 1 ] || allowed=1

expect_idle_for_2s() {
  local view korvo view_before korvo_before
  view=$(cat "$work/view.pid")
  korvo=$(korvo_pid)
  [ -n "$korvo" ] && [ "$(cat "/proc/$korvo/comm")" = korvo ] || fail "Korvo is not the view's child"
  view_before=$(cpu_ticks "$view") korvo_before=$(cpu_ticks "$korvo")
  sleep 2
  [ $(($(cpu_ticks "$view") - view_before)) -le "$allowed" ] || fail "the view used the processor while $1"
  [ $(($(cpu_ticks "$korvo") - korvo_before)) -le "$allowed" ] || fail "Korvo used the processor while $1"
}

use_samples
use_fake cl
gate="$work/gate"
start_view FAKE_GATE="$gate" -- main.c stack.c

run_with t stack_push "*.c"
wait_until "tag-jump mode" message_has "Korvo Tagjump"
expect_idle_for_2s "tag-jump mode waited for a key"
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"

run_with 1
wait_until "the command's own output" screen_has "fake cl: compiling"
expect_idle_for_2s "the command ran"
touch "$gate"
wait_until "the output held until a key" screen_has "Press a key to return to the editor."
keys Enter
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
