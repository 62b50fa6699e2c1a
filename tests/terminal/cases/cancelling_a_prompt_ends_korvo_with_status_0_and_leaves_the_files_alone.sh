#!/usr/bin/env bash
# ESC at a prompt cancels it: at Korvo's search word prompt Korvo ends with
# status 0 and marks nothing; at the view's own option prompt Korvo is not
# started at all.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view -- main.c stack.c

keys F9
wait_until "the option prompt" message_has "Korvo option string"
keys Escape
wait_until "the view to say Korvo did not run" message_has "Korvo not run"

run_with t
wait_until "the search word prompt" message_has "Search Word? ->"
type_text "never typed in full"
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
status_has ":main.c " || fail "the current file changed"
status_has "marks 0 in file, 0 in all" || fail "a cancelled run marked lines"
status_has "files 2" || fail "a cancelled run opened files"

# The option prompt offers the last option string; typing replaces it.
keys F9
wait_until "the option prompt with the last options" message_has "Korvo option string (0-5 m d c o r t e): t"
type_text 3
message_has "): 3" || wait_until "the typed option to replace the offered one" message_has "): 3"
keys Escape
wait_until "the prompt to close" message_has "Korvo not run"
