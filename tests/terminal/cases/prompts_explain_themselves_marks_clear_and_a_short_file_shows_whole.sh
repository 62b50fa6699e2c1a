#!/usr/bin/env bash
# The option prompt explains its digits and letters and the empty rule,
# Korvo's prompts say what an empty answer takes; ^B back into a file that
# fits on the screen shows it whole; F7 and Shift-F7 clear the marks of the
# current file and of all files, and the status line says which it counts.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view -- main.c stack.c report.c
keys C-g
wait_until "the line prompt" message_has "Go to line:"
answer 12
keys Right Right Right Right Right
wait_until "the cursor in stack_init" status_has "line 12/27 col 6"

keys F9
wait_until "the option prompt" message_has "Korvo option string"
for text in "t    tag jump after marking" "0    search mode (the default)" "1-5  a compiler mode" \
            "m    mark the hits (on)" "e  NAME:LINE:text" "Each" "letter turns its option over" \
            "an empty answer" "takes the word at the cursor"; do
  screen_has "$text" || fail "the option prompt's help lacks \"$text\""
done
answer t
wait_until "the search word prompt" message_has "Search Word? ->"
screen_has "Enter with nothing typed searches the word at the cursor: stack_init" || fail "no hint of the empty word"
if screen_has "tag jump after marking"; then fail "the option help stayed under Korvo's prompt"; fi
answer stack_push
wait_until "the file prompt" message_has "Search Files? ->"
screen_has "Nothing typed: the current file, main.c." || fail "no hint of the empty file specification"
answer "*.c"

# The hits: main.c 16 and 25, report.c 17, stack.c 10. Two steps on, then
# back into main.c, which had been scrolled by nothing but fits whole.
wait_until "the first hit" at main.c 16
keys C-n
wait_until "the second hit" at main.c 25
keys C-n
wait_until "the hit in report.c" at report.c 17
keys C-b
wait_until "back in main.c" at main.c 25
[[ "$(row 1)" == "  1 "* ]] || fail "main.c fits on the screen but its first line is not on the first row: $(row 1)"
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"

status_has "marks 2 in file, 4 in all" || fail "the status line's counts: $(status_line)"
keys F7
wait_until "the marks of main.c cleared" status_has "marks 0 in file, 2 in all"
message_has "Cleared 2 marks of main.c" || fail "no word of the clearing"
marks_are "" || fail "main.c still shows marks: $(marked_lines)"
keys F6
wait_until "stack.c" status_has ":stack.c "
status_has "marks 1 in file, 2 in all" || fail "F7 cleared another file's marks"
keys S-F7
wait_until "every mark cleared" status_has "marks 0 in file, 0 in all"
message_has "Cleared 2 marks of all files" || fail "no word of clearing all"
