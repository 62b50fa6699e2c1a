#!/usr/bin/env bash
# The message log shows its newest entries; when there are more than the
# screen holds, its heading says how to scroll, and PgUp goes back to the
# oldest run while Down comes forward again.
source "$(dirname "$0")/../lib.sh"

rows=24
columns=80
use_samples
start_view -- main.c

run_cancelled() {
  run_with "$1"
  wait_until "the search word prompt" message_has "Search Word? ->"
  keys Escape
  wait_until "Korvo's end" message_has "Korvo ended: exit 0"
}
run_cancelled 0
for i in 1 2 3 4 5 6 7; do run_cancelled t; done

keys F2
wait_until "the log" screen_has "Messages, newest last (Up Down PgUp PgDn scroll, any other key closes)"
if screen_has 'the option string "0"'; then fail "the oldest run is shown: nothing to scroll"; fi
keys PageUp PageUp
wait_until "the oldest run" screen_has 'Korvo started with the option string "0"'
row 2 | grep -qF 'Korvo started with the option string "0"' || fail "the oldest entry is not at the top: $(row 2)"
keys Down
wait_until "one row on" eval '! row 2 | grep -qF "the option string \"0\""'
keys x
wait_until "the text again" screen_has "/* main.c - prints its numbers"
