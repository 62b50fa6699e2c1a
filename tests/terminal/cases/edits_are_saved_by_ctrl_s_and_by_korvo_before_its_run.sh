#!/usr/bin/env bash
# Typing, Enter and Backspace change the file in the editor only; ^S
# writes it. A change left unsaved is written by Korvo's "$M06F" at the
# start of its run, before its first prompt. Quitting with a change unsaved
# asks first.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view -- stack.h stack.c

keys C-g
wait_until "the line prompt" message_has "Go to line:"
answer 4
wait_until "line 4, an empty one" at stack.h 4
type_text "#define STACK_MAGIC 7"
keys Enter
type_text "/* scratch */"
# Thirteen take the scratch text away, the fourteenth joins the empty line
# that Enter made to the line above.
for i in $(seq 14); do keys BSpace; done
wait_until "the edit on screen" screen_has "#define STACK_MAGIC 7"
wait_until "the changed flag" status_has "[changed]"
if grep -q STACK_MAGIC "$work/stack.h"; then fail "the file was written before ^S"; fi

keys C-s
wait_until "the save" message_has "Saved stack.h"
wait_until "the changed flag to go" status_lacks "[changed]"
[ "$(sed -n 4p "$work/stack.h")" = "#define STACK_MAGIC 7" ] || fail "^S did not write the typed line 4"
diff <(sed 4d "$SAMPLES/stack.h") <(sed 4d "$work/stack.h") >&2 || fail "lines besides line 4 changed"

# An unsaved change, then Korvo: "$M06F" saves it before the word prompt.
keys F6
wait_until "stack.c" status_has ":stack.c "
type_text "/* unsaved */"
wait_until "the changed flag" status_has "[changed]"
run_with ""
wait_until "the search word prompt" message_has "Search Word? ->"
grep -qF "/* unsaved */" "$work/stack.c" || fail "Korvo's run did not save the changed file"
if status_has "[changed]"; then fail "the saved file still shows as changed"; fi
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"

# Quitting with an unsaved change asks first; a second ^Q quits without
# writing it.
type_text "/* never saved */"
wait_until "the changed flag" status_has "[changed]"
keys C-q
wait_until "the question" message_has "1 changed file(s) not saved: ^Q again quits anyway"
if screen_has "view exit"; then fail "the first ^Q quit with a change unsaved"; fi
keys C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
if grep -qF "never saved" "$work/stack.c"; then fail "quitting wrote the unsaved change"; fi
expect_terminal_restored
