#!/usr/bin/env bash
# Korvo's standard input, and so its commands', is /dev/null, and /dev/tty
# does not open in its run: a search tool that reads its input gets its
# end at once, and the keys typed while it runs reach the editor, typed
# into the file after the run, none lost.
source "$(dirname "$0")/../lib.sh"

use_samples
log="$work/tool.log"
gate="$work/gate"
start_view -- main.c
cat > "$work/bin/izgrep" <<TOOL
#!/bin/sh
cat > "$work/stdin.got"
{ head -c 3 /dev/tty > "$work/tty.got"; } 2>> "$log"
echo \$\$ > "$work/tool.pid"
while [ ! -e "$gate" ]; do sleep 0.05; done
TOOL
chmod +x "$work/bin/izgrep"

search stack_push "*.c"
wait_until "the tool to have read its input" test -s "$work/tool.pid"
type_text abc
touch "$gate"
wait_until "the keys typed meanwhile in the file" screen_has " 1  abc/* main.c"
status_has "[changed]" || fail "the keys typed meanwhile did not change the file"
[ -e "$work/stdin.got" ] && [ ! -s "$work/stdin.got" ] || fail "the tool read something on its standard input"
[ ! -s "$work/tty.got" ] || fail "the tool read keys from /dev/tty"
grep -q "/dev/tty" "$log" || fail "/dev/tty did not fail"
keys F2
wait_until "the message log" screen_has "Korvo ended: exit 0 - "
keys Escape

keys C-q C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
expect_terminal_restored
