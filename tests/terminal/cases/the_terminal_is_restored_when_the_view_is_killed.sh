#!/usr/bin/env bash
# However the view is stopped, by a request to end or by a fault, the
# shell gets its terminal back as it was: out of the alternate screen, the
# cursor shown, line editing and echo on.
source "$(dirname "$0")/../lib.sh"

use_samples
for signal in TERM INT HUP SEGV; do
  start_view -- main.c
  kill -s "$signal" "$(cat "$work/view.pid")"
  status=$(view_exit_status)
  [ "$status" != 0 ] || fail "the view ended with status 0 on SIG$signal"
  expect_terminal_restored
  tm kill-session -t "$session"
  rm -f "$work/stty.after" "$work/stty.before" "$work/view.pid"
done
