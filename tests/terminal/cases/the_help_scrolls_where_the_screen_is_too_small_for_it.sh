#!/usr/bin/env bash
# On an 80x24 terminal the help does not fit: its heading says how to
# scroll, PgDn shows the rest down to the last key, Up and PgUp go back,
# and any other key closes it without acting.
source "$(dirname "$0")/../lib.sh"

rows=24
columns=80
use_samples
start_view -- main.c

keys F1
wait_until "the help" screen_has "Keys of the editor (any key closes this help, Up Down PgUp PgDn scroll)"
screen_has "cursor up a line" || fail "the help does not start at its first key"
if screen_has "end tag-jump mode"; then fail "the whole help fitted: nothing to test"; fi
keys PageDown
wait_until "the rest of the help" screen_has "end tag-jump mode"
for line in "quit (twice when files are unsaved)" "the messages Korvo showed"; do
  screen_has "$line" || fail "after PgDn the help lacks \"$line\""
done
keys Up
wait_until "one row back" screen_has "clear the marks of all files"
keys PageUp
wait_until "the help's start again" screen_has "cursor up a line"
keys C-q
wait_until "the text again" screen_has "/* main.c - prints its numbers"
if screen_has "view exit"; then fail "the key that closed the help also quit"; fi
