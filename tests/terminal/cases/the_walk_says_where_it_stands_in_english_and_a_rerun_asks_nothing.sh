#!/usr/bin/env bash
# At 80x24 the walk says which hit of how many the cursor stands on, puts
# the cursor on the searched word, gives each Japanese notice its English
# meaning on the same row, and answers a key it does not take with a
# reminder of the keys it does. F9's saving names the files it wrote, and
# ^R runs Korvo again with the last option string and answers, asking
# nothing.
source "$(dirname "$0")/../lib.sh"
rows=24
columns=80

use_samples
start_view -- main.c stack.c report.c
keys End
type_text " "  # main.c changed: Korvo's "$M06F" saves it
wait_until "the changed file" status_has "[changed]"
status_has "F1 help F9 Korvo ^R again" || fail "the keys lost from the status line at 80 columns"

run_with t
wait_until "the search word prompt" message_has "Search Word? ->"
screen_has "Saved before the run: main.c." || fail "the prompt does not say which file was saved"
answer stack_push
wait_until "the file prompt" message_has "Search Files? ->"
answer "*.c"
total=$(cd "$work" && grep -c stack_push -- *.c | awk -F: '{ n += $2 } END { print n }')
wait_until "the walk on its first hit" status_has "hit 1 of $total"
wait_until "the first hit in main.c" at main.c 16
# "        if (!stack_push(" : the word starts at column 14.
status_has "col 14" || fail "the cursor is not on the searched word: $(status_line)"

keys C-b
wait_until "the start-of-list notice with its meaning" \
  message_has "これ以前にはタグ情報はありません = There is no tag information before this"
keys C-n
wait_until "the second hit" status_has "hit 2 of $total"

# A key of no use in the walk: the reminder, and the walk stays.
keys Up
wait_until "the reminder of the walk's keys" message_has "Tag jump: ^N or F5 next, ^B or Shift-F5 back, ESC ends"
status_has "hit 2 of $total" || fail "the walk moved on a key it does not take"

for step in $(seq 3 "$total"); do
  keys C-n
  wait_until "hit $step" status_has "hit $step of $total"
done
keys C-n
wait_until "the end-of-list notice with its meaning" \
  message_has "これ以上タグ情報はありません = There is no more tag information"
notice_row=$(screen | grep -nF "これ以上タグ情報はありません" | cut -d: -f1)
screen | sed -n "${notice_row}p" | grep -qF "There is no more tag information" ||
  fail "the meaning is not on the notice's row"
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
marks=$(status_line | sed -nE 's/.*marks [0-9]+\/([0-9]+).*/\1/p')

# ^R: the same option string and answers, no prompt waited for.
keys F7 S-F7
wait_until "the marks cleared" status_has "marks 0/0"
keys C-r
wait_until "the re-run's walk" status_has "hit 1 of $total"
keys Escape
wait_until "the re-run's end" message_has "Korvo ended: exit 0"
status_line | grep -qE "marks [0-9]+/$marks " || fail "the re-run did not mark the same hits: $(status_line)"
keys F2
wait_until "the log" screen_has "the answers of the last run again"
screen_has "(the answer of the last run)" || fail "the log does not show the answers given again"
keys Escape
