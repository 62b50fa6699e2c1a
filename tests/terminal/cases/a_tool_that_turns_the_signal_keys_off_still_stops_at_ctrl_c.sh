#!/usr/bin/env bash
# A tool that turns the terminal's signal keys off (stty -isig) does not
# take ^C away. On its standard input (/dev/null) and on /dev/tty (Korvo's
# run has no controlling terminal) stty fails; by the terminal's own name,
# again and again, it succeeds, and the view puts its modes back and reads
# the keys itself meanwhile: ^C still stops the tool, keys typed ahead
# still reach the editor, and the end line says what happened.
source "$(dirname "$0")/../lib.sh"

use_samples
log="$work/tool.log"
start_view -- main.c
pane '#{pane_tty}' > "$work/tty.name"
cat > "$work/bin/izgrep" <<TOOL
#!/bin/sh
stty -isig 2>> "$log" && echo "stdin changed" >> "$log"
{ stty -isig < /dev/tty; } 2>> "$log" && echo "/dev/tty changed" >> "$log"
echo \$\$ > "$work/tool.pid"
tty=\$(cat "$work/tty.name")
# Once the view has switched the signal keys on, they go off again and again.
until stty -a < "\$tty" | grep -Eq '(^| )isig( |\$)'; do sleep 0.01; done
while :; do stty -isig < "\$tty" && echo changed >> "$log"; sleep 0.01; done
TOOL
chmod +x "$work/bin/izgrep"

search stack_push "*.c"
wait_until "the tool to change the terminal" grep -qsx changed "$log"
tool=$(cat "$work/tool.pid")
type_text zz
keys C-c
wait_until "the tool to end" ended "$tool"
# The keys typed ahead take the end line's place: the log (F2) keeps it.
wait_until "the keys typed ahead in the file" screen_has " 1  zz/* main.c"
status_has "[changed]" || fail "the keys typed ahead did not change the file"
keys F2
wait_until "the message log" screen_has "Korvo ended: exit 0 (a command changed the terminal's modes; the view"
keys Escape
grep -q "standard input" "$log" || fail "stty on standard input did not fail"
grep -q "/dev/tty" "$log" || fail "stty on /dev/tty did not fail"
grep -qx "stdin changed\|/dev/tty changed" "$log" && fail "a way to the terminal other than its name worked"

keys C-q C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
expect_terminal_restored
