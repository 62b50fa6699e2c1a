#!/usr/bin/env bash
# ^O opens a file by name, found without regard to letter case as a DOS
# editor would, and shown and saved under the name it has on disk; its
# code page 932 bytes are shown as the characters they stand for. A file
# already open is made current instead of opened again, and a name that
# names nothing is refused.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view -- main.c

keys C-o
wait_until "the file prompt" message_has "Open file:"
answer REPORT.C
wait_until "the new file in slot 2, named as on disk" status_has " 2:report.c "
message_has "Opened report.c in slot 2" || fail "the message names the file otherwise than the disk"
status_has "files 2" || fail "expected two open files"
wait_until "the Japanese comment, converted" screen_has "/* report.c - スタックの中身を表示する (what the stack holds) */"
screen_has "使用中の枠の数 (slots in use)" || fail "the second Japanese comment is not shown"

keys C-o
wait_until "the file prompt" message_has "Open file:"
answer report.c
wait_until "the note that it is open" message_has "report.c is open already, in slot 2"
status_has "files 2" || fail "the file was opened twice"

keys End Enter C-s
wait_until "the save" message_has "Saved report.c"
[ -e "$work/REPORT.C" ] && fail "saved under the name typed, not the file's own"
[ "$(grep -c '' "$work/report.c")" = "$(( $(grep -c '' "$SAMPLES/report.c") + 1 ))" ] ||
  fail "the line added is not in report.c on disk"

keys S-F6
wait_until "main.c" status_has " 1:main.c "
keys C-o
wait_until "the file prompt" message_has "Open file:"
answer nosuch.c
wait_until "the refusal" message_has "Cannot open nosuch.c"
status_has " 1:main.c " || fail "a refused name changed the current file"
