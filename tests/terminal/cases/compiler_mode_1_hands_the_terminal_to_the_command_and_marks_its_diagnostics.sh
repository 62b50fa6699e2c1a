#!/usr/bin/env bash
# Option string "1": Korvo runs the mode's compiler (a fake cl first on
# PATH) on the file in the first slot. While it runs the terminal is the
# command's: curses has left the alternate screen and the command's own
# output is on the plain screen, where it stays until a key. Afterwards the
# editor draws itself again, the lines of the diagnostics NAME(LINE) : text
# are marked, and the file that was current is current again.
source "$(dirname "$0")/../lib.sh"

use_samples
use_fake cl
gate="$work/gate"
start_view FAKE_GATE="$gate" -- main.c stack.c

keys F6
wait_until "stack.c to be current" status_has " 2:stack.c "
run_with 1

wait_until "the command's own output" screen_has "fake cl: compiling main.c"
screen_has "Korvo's commands have the terminal" || fail "no word that the command has the terminal"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the editor kept the alternate screen during the command"
touch "$gate"
wait_until "the output held until a key" screen_has "Press a key to return to the editor."
keys Enter

wait_until "Korvo's end" message_has "Korvo ended: exit 0"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the editor did not take the screen back"
if screen_has "fake cl: compiling"; then fail "the command's output is still on the editor's screen"; fi
status_has " 2:stack.c " || fail "the file current before the run is not current again"
status_has "marks 0 in file, 2 in all" || fail "expected 2 marks, none in stack.c"

keys S-F6
wait_until "main.c after Shift-F6" status_has " 1:main.c "
wait_until "the diagnosed lines marked" marks_are "12 22"
