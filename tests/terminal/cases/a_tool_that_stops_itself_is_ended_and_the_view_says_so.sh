#!/usr/bin/env bash
# Nobody in the view could continue a stopped job, so a tool that stops
# itself would hold the run for good. SIGTSTP does not stop it (Korvo's
# run is a session of its own, where the terminal's stop signals stop
# nothing); after SIGSTOP the view ends it with SIGTERM, after a second
# stop with SIGKILL, and a Korvo stopped with its commands goes on; the end
# line says what the view did each time.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view FAKE_LOG="$work/tool.log" -- main.c

# Each row: how the tool stops, what the end line then says.
runs=(
  'kill -TSTP $$; echo "went on after SIGTSTP" >&2; kill -STOP $$; echo "went on after SIGSTOP" >&2'
  'trap "echo TERM >> $FAKE_LOG" TERM; while :; do kill -STOP $$; done'
  'kill -STOP 0; echo "went on after the whole group stopped" >&2'
)
says=(
  "izgrep stopped, and nobody here could let it go on; the view ended it with SIGTERM"
  "izgrep stopped again; the view sent it SIGKILL"
  "Korvo was stopped; the view let it go on"
)
for i in "${!runs[@]}"; do
  rm -f "$work/tool.pid" "$work/tool.log"
  printf '#!/bin/sh\necho $$ > "%s"\n%s\n' "$work/tool.pid" "${runs[$i]}" > "$work/bin/izgrep"
  chmod +x "$work/bin/izgrep"
  search stack_push "*.c"
  wait_until "the tool to run" test -s "$work/tool.pid"
  tool=$(cat "$work/tool.pid")
  if [ "$i" = 0 ]; then
    wait_until "the tool's words after SIGTSTP" screen_has "went on after SIGTSTP"
    screen_has "went on after SIGSTOP" && fail "the tool went on after SIGSTOP"
    keys Enter
  fi
  wait_for_end
  message_has "Korvo ended: exit 0" || fail "Korvo did not go on after run $i"
  message_has "${says[$i]}" || fail "the end line does not say: ${says[$i]}"
  wait_until "the tool of run $i to end" ended "$tool"
  if [ "$i" = 1 ]; then
    grep -qx TERM "$work/tool.log" || fail "the tool that stopped again never had SIGTERM first"
  fi
done
message_has "izgrep stopped, and nobody" || fail "the end line does not say that the stopped tool was ended"

keys C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
expect_terminal_restored
