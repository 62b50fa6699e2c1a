#!/usr/bin/env bash
# A terminal that changes its size gets the screen drawn anew for the new
# size: the status and message lines move to the new bottom, the cursor
# line stays in view.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view -- main.c
keys C-g
wait_until "the line prompt" message_has "Go to line:"
answer 25
wait_until "line 25" at main.c 25

tm resize-window -t "$session" -x 60 -y 12
rows=12
wait_until "the status line at the new bottom" status_has ":main.c"
screen_has "stack_push(&s, 0);" || fail "the cursor line is out of view"
[ "$(screen | awk '{ if (length($0) > 60) print }' | wc -l)" = 0 ] || fail "lines wider than the terminal"

tm resize-window -t "$session" -x 100 -y 30
rows=30
wait_until "the status line back at row 29" status_has ":main.c"
wait_until "the whole status line again" status_has "F9 Korvo"
