#!/usr/bin/env bash
# The held screen after a command's output: F9 pressed there leaves it and
# asks for the option string at once; Enter only leaves it, and nothing
# typed reaches the file. Each run shows its own output only, and after a
# missing compiler the end line says that nothing was marked because the
# command was not found, with the meaning of Korvo's Japanese failure.
source "$(dirname "$0")/../lib.sh"

hold="Press a key to return to the editor."
use_samples
start_view -- main.c

run_with 1
wait_until "the shell's complaint, held" screen_has "$hold"
[ "$(screen | grep -c 'cl: not found')" = 1 ] || fail "the complaint is not shown once"
keys Enter
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
message_has "nothing was marked: the command was not found (sh: 1: cl: not found)" ||
  fail "the end line does not name the missing command"
message_has "マークできませんでした[]:(00000) = Marking failed" || fail "the failure lacks its meaning"
status_lacks "[changed]" || fail "Enter at the held screen edited the file"

# Again: the screen shows this run's complaint, not the last one's too,
# and F9 pressed there is not lost.
search stack_push "*.xyz"
wait_until "the tool's complaint, held" screen_has "$hold"
screen_has "*.xyz" || fail "the tool's complaint about *.xyz is not shown"
if screen_has "cl: not found"; then fail "the earlier run's output is shown again"; fi
keys F9
wait_until "Korvo's end after F9" message_has "Korvo option string"
# The option prompt came by itself: the run ended and F9 did its work.
keys Escape
wait_until "the option prompt cancelled" message_has "Korvo not run"
keys F2
wait_until "the log" screen_has "Korvo ended: exit 0; nothing was marked"
keys Escape
status_lacks "[changed]" || fail "keys at the held screen edited the file"
