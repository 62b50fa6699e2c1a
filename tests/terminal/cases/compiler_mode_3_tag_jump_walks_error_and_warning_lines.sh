#!/usr/bin/env bash
# Option string "3t": the Error/Warning lines of a fake tcc are marked,
# and tag-jump mode walks every line of the result file: the two places,
# then the summary line, which names no place (the result file stays in
# front), then the end of the list.
source "$(dirname "$0")/../lib.sh"

use_samples
use_fake tcc
start_view -- main.c

run_with 3t
wait_until "the compiler's words held until a key" screen_has "fake tcc: compiling main.c"
keys Enter

wait_until "the first diagnostic" at main.c 14
wait_until "the banner" message_has "Korvo Tagjump"
marks_are "14 21" || fail "marks: $(marked_lines)"
keys C-n
wait_until "the second diagnostic" at main.c 21
keys F5
wait_until "the summary line, in the result file" status_has "_KORVO_.TMP "
screen_has "*** 1 errors in Compile ***" || fail "the result file is not shown"
status_has "line 3/3" || fail "the cursor is not on the summary line"
keys C-n
wait_until "the end-of-list notice" message_has "これ以上タグ情報はありません"
status_has ":main.c " || fail "the end of the list did not go back to the first slot"
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
