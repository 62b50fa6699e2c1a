#!/usr/bin/env bash
# The terminal type "screen" has no entry for Shift-F5, so curses passes
# its bytes (ESC [ 1 5 ; 2 ~) on undecoded. The view reads them as
# Shift-F5, not as ESC (which would end tag-jump mode) and a few letters.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view TERM=screen -- main.c stack.c report.c

run_with t stack_pop "main.c stack.c"
first="main.c $(lines_holding stack_pop main.c | cut -d' ' -f1)"
wait_until "the first hit" at $first
keys F5
wait_until "the next hit after F5" status_has ":stack.c "
keys S-F5
wait_until "the first hit again after Shift-F5" at $first
message_has "Korvo Tagjump" || fail "tag-jump mode ended"
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
