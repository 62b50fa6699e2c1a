#!/usr/bin/env bash
# A tool that catches SIGINT and goes on does not hold the run: ^C reaches
# it first (it notes it), a second press within a few seconds sends
# SIGTERM to Korvo's process group, and what outlives that too (a tool
# that catches SIGTERM as well, here a compiler with the terminal handed
# to it) gets SIGKILL once Korvo has ended. ^\ ends the shell of Korvo's
# command call, so that Korvo goes on while a tool that catches SIGQUIT
# runs on: what is left of the run is ended when Korvo ends. The end line
# says what the view sent; nothing of the run is left running.
source "$(dirname "$0")/../lib.sh"

use_samples
log="$work/tool.log"
start_view -- main.c
cat > "$work/bin/izgrep" <<TOOL
#!/bin/sh
trap 'echo INT >> "$log"' INT
trap 'echo QUIT >> "$log"' QUIT
echo \$\$ > "$work/tool.pid"
while :; do sleep 0.1; done
TOOL
cat > "$work/bin/cl" <<TOOL
#!/bin/sh
trap 'echo INT >> "$log"' INT
trap 'echo TERM >> "$log"' TERM
echo "fake cl: compiling, whatever comes" >&2
echo \$\$ > "$work/tool.pid"
while :; do sleep 0.1; done
TOOL
chmod +x "$work/bin/izgrep" "$work/bin/cl"

# Each row: the option string, the first key, the note it leaves, and
# what the end line says after the second ^C.
runs=(
  "t C-c INT Korvo ended: killed by signal 15 (^C again: the view sent SIGTERM to Korvo and its commands)"
  "1 C-c INT Korvo ended: killed by signal 15 (^C again: the view sent SIGTERM to Korvo and its commands; what outlived SIGTERM got SIGKILL)"
)
for run in "${runs[@]}"; do
  read -r options first note says <<<"$run"
  rm -f "$log" "$work/tool.pid"
  if [ "$options" = t ]; then run_with t stack_push "*.c"; else run_with "$options"; fi
  wait_until "the tool to run" test -s "$work/tool.pid"
  tool=$(cat "$work/tool.pid")
  wait_until "the keys to be passed on" keys_passed_on
  keys "$first"
  wait_until "the tool to note $note" grep -qx "$note" "$log"
  ended "$tool" && fail "the tool ended at the first $first"
  keys C-c
  wait_for_end
  message_has "$says" || fail "the end line does not say: $says"
  wait_until "the tool to end" ended "$tool"
done
grep -qx TERM "$log" || fail "the compiler never had SIGTERM"

rm -f "$log" "$work/tool.pid"
search stack_push "*.c"
wait_until "the tool to run" test -s "$work/tool.pid"
tool=$(cat "$work/tool.pid")
wait_until "the keys to be passed on" keys_passed_on
keys 'C-\'
wait_until "the tool to note QUIT" grep -qx QUIT "$log"
# Korvo goes on with the empty result file: to its end, or to a walk of
# no hits that ESC ends.
walk_or_end() { message_has "Korvo Tagjump" || message_has "Korvo ended: "; }
wait_past_held "Korvo to go on after the shell ended" walk_or_end
if message_has "Korvo Tagjump"; then
  ended "$tool" && fail "the tool that catches SIGQUIT ended with its shell"
  keys Escape
fi
wait_for_end
message_has "Korvo ended: exit 0 (what was left of the run when Korvo ended got SIGTERM)" ||
  fail "the end line does not say that what was left of the run was ended"
wait_until "the tool to end" ended "$tool"

keys C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
expect_terminal_restored
