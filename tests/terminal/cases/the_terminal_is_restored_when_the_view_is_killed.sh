#!/usr/bin/env bash
# However the view is stopped, by a request to end or by a fault, the
# shell gets its terminal back as it was: out of the alternate screen, the
# cursor shown, line editing and echo on. A Korvo run that was going on
# ends with the view, its command too.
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

cat > "$work/bin/izgrep" <<TOOL
#!/bin/sh
echo \$\$ > "$work/tool.pid"
while :; do sleep 0.1; done
TOOL
chmod +x "$work/bin/izgrep"
for signal in TERM HUP; do
  rm -f "$work/tool.pid"
  start_view -- main.c
  search stack_push "*.c"
  wait_until "the tool to run" test -s "$work/tool.pid"
  tool=$(cat "$work/tool.pid")
  kill -s "$signal" "$(cat "$work/view.pid")"
  status=$(view_exit_status)
  [ "$status" != 0 ] || fail "the view ended with status 0 on SIG$signal during a run"
  expect_terminal_restored
  wait_until "the tool to end with the view" ended "$tool"
  tm kill-session -t "$session"
  rm -f "$work/stty.after" "$work/stty.before" "$work/view.pid"
done
