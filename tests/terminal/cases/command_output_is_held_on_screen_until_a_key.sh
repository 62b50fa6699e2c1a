#!/usr/bin/env bash
# What the commands write to the terminal while they have it stays there
# until a key is pressed, with a line saying so: the complaint of a shell
# that finds no compiler, and a compiler's own words on standard error. A
# key that only leaves (Space, Enter) does nothing else; a moving key moves.
# Commands that write nothing give the screen back at once, and what
# Korvo or a command writes while the editor has the screen is shown after
# the run instead of being drawn over.
source "$(dirname "$0")/../lib.sh"

hold="Press a key to return to the editor."

use_samples
start_view -- main.c

# No cl anywhere on PATH: the shell says so, and the screen waits.
run_with 1
wait_until "the shell's complaint, held" screen_has "$hold"
screen_has "cl: not found" || fail "the shell's complaint is not on the screen"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the editor took the screen back before a key"
keys Space
wait_until "Korvo's end after the key" message_has "Korvo ended: exit 0"
if screen_has "$hold"; then fail "the held screen stayed after the key"; fi

# A compiler that prints on standard error: held as well.
use_fake cl
run_with 1
wait_until "the compiler's words, held" screen_has "$hold"
screen_has "fake cl: compiling main.c" || fail "the compiler's output is not on the screen"
keys Down  # an escape sequence is one key here too, and a moving key moves
wait_until "the diagnosed lines marked" marks_are "12 22"
wait_until "the arrow key to move the cursor once Korvo has ended" status_has "line 2/"

# A compiler that prints nothing: the screen comes back without a key.
printf '#!/bin/sh\nfor f; do :; done\necho "$f(3) : error C1: quiet"\n' > "$work/bin/cl"
keys F9
wait_until "the option prompt" message_has "Korvo option string"
answer ""
wait_until "Korvo's end without a key" message_has "Korvo ended: exit 0"
wait_until "the quiet diagnostic marked" marks_are "3 12 22"

# Search mode does not hand the screen over: a search tool that complains
# on standard error is shown on the plain screen when it has ended, before
# Korvo marks anything, and the end line quotes it as the reason that
# nothing was marked.
printf '#!/bin/sh\necho "izgrep: cannot read the disk" >&2\n' > "$work/bin/izgrep"
chmod +x "$work/bin/izgrep"
run_with 0 stack_push "*.c"
wait_until "the tool's complaint when it ends" screen_has "$hold"
screen_has "izgrep: cannot read the disk" || fail "the tool's complaint is not shown"
screen_has "The command wrote this; Korvo goes on after a key" || fail "no word where the lines come from"
keys Enter
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
message_has "nothing was marked; the last line of output: izgrep: cannot read the disk" ||
  fail "the end line does not say why nothing was marked"
