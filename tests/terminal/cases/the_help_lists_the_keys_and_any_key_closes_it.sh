#!/usr/bin/env bash
# F1 covers the text with the key list, drawn from the key table, and any
# key brings the text back without acting on it.
source "$(dirname "$0")/../lib.sh"

use_samples
start_view -- main.c

keys F1
wait_until "the help" screen_has "Keys of the editor"
for line in "F9" "run Korvo" "^O" "open another file by name" "^S" "save the current file" \
            "F6" "Shift-F6" "^Q" "^N  F5" "^B  Shift-F5" "end tag-jump mode"; do
  screen_has "$line" || fail "the help lacks \"$line\""
done
keys C-q
wait_until "the text again" screen_has "/* main.c - prints its numbers"
if screen_has "view exit"; then fail "the key that closed the help also quit"; fi
