#!/usr/bin/env bash
# Hits in 40 files: the marking pass stops at the file that opens in the
# 33rd slot, which no slot letter names, so that the lookup after opening
# it finds nothing (status 19). The end line gives the status, what it means, that marking
# stopped early and how far it came, and the failure message that the run
# showed; F2's message log holds that failure between the counted progress
# lines, with the run's start and end, newest last. The files Korvo opened
# under upper-cased names are shown under their names on disk.
source "$(dirname "$0")/../lib.sh"

for i in $(seq -w 1 40); do printf 'int f%s;\nint needle_%s;\n' "$i" "$i" > "$work/f$i.c"; done
start_view -- f01.c

search needle "f*.c"
wait_until "Korvo's end" message_has "Korvo ended: exit 19"
message_has "(a hit's file was not among the open files after opening it)" ||
  fail "the end line does not say what 19 means"
marks=$(status_line | sed -nE 's/.*, ([0-9]+) in all.*/\1/p')
[ -n "$marks" ] && [ "$marks" -gt 0 ] && [ "$marks" -lt 40 ] || fail "expected some of the 40 hits marked, not $marks"
message_has "marking stopped early: $marks lines marked, the rest of the hits are not" ||
  fail "the end line does not say that the pass stopped early with $marks marks"
message_has "are not - タグ中のファイル管理番号が見つかりません[F" || fail "the end line lacks the run's failure"

keys F2
wait_until "the message log" screen_has "Messages of this session, newest last"
screen_has "Korvo started with the option string \"\"" || fail "the log lacks the run's start"
screen_has "Now marking... [F" || fail "the log lacks the progress lines"
screen_has "(the last of $marks like it)" || fail "the progress lines are not counted in one entry"
screen_has "failure  タグ中のファイル管理番号が見つかりません[F" || fail "the log lacks the failure"
failure_at=$(screen | grep -nF "failure  タグ中" | cut -d: -f1)
end_at=$(screen | grep -nF "Korvo ended: exit 19" | cut -d: -f1)
[ "$failure_at" -lt "$end_at" ] || fail "the run's end is not newer than its failure"
keys x
wait_until "the text again" screen_has "int f01;"
status_has " 1:f01.c " || fail "the key that closed the log acted"

# The files Korvo opened (it asks for F02.C) go by their names on disk.
keys F6
wait_until "the result file in slot 2" status_has " 2:"
keys F6
wait_until "f02.c, named as on disk" status_has " 3:f02.c "
keys S-F6 S-F6
wait_until "the first file again" status_has " 1:f01.c "

# After another message the end line is still in the log, whole.
keys F9
wait_until "the option prompt" message_has "Korvo option string"
keys Escape
wait_until "the prompt closed" message_has "Korvo not run"
keys F2
wait_until "the message log" screen_has "Messages of this session"
screen | sed 's/ *$//' | paste -sd' ' | grep -qF "the rest of the hits are not - タグ中のファイル管理番号が見つかりません[F" ||
  fail "the end line in the log lacks the run's last failure"
