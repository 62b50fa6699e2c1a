#!/usr/bin/env bash
# At 80x24 and at 60x15 every hint and the status line fit the screen:
# hints break between words and never inside one or between a key and what
# it does, the status line drops its less useful fields before the keys,
# and the option string's help is shown whole.
source "$(dirname "$0")/../lib.sh"
rows=24
columns=80

# Every row of the screen within the width (tmux cuts nothing off, so a
# longer row would have wrapped into the next one).
rows_fit() { [ "$(screen | wc -L)" -le "$columns" ]; }
# The prompt help above the status line: the rows under the rule, joined
# as one text, and the last word of each row.
help_text() { screen | sed -n '/^─\{10,\}/,$p' | sed '1d' | head -n -2 | sed 's/^ *//; s/ *$//' | paste -sd' '; }
no_row_ends_inside() {
  ! screen | grep -qE '(^| )(the c|Noth|cur|\^Q)$'
}

check_layout() {
  local where="$1"
  wait_until "the status line at $where" status_has "F9"
  status_has "[changed]" || fail "[changed] lost at $where"
  status_line | grep -qE "F1( help)? F9( Korvo)? \^R" || fail "the keys lost at $where: $(status_line)"
  rows_fit || fail "a row is wider than the screen at $where"

  keys F9
  wait_until "the option prompt at $where" message_has "Korvo option string"
  screen_has "e  NAME:LINE:text result lines (modes 0, 5)" || screen_has "e    NAME:LINE:text result lines (modes 0, 5)" ||
    fail "the option help is cut at $where"
  screen_has "Empty: search mode, marking the hits." || fail "the option help's last line is missing at $where"
  rows_fit || fail "the option help is wider than the screen at $where"
  keys C-u
  answer ""
  wait_until "the search word prompt at $where" message_has "Search Word? ->"
  answer stack_push
  wait_until "the file prompt at $where" message_has "Search Files? ->"
  [ "$(help_text)" = "The files to search: a name or a shell pattern such as *.c. Nothing typed: the current file, main.c." ] ||
    fail "the files prompt's hint is not whole at $where: $(help_text)"
  no_row_ends_inside || fail "a hint breaks inside a word at $where"
  rows_fit || fail "the files hint is wider than the screen at $where"
  keys Escape
  wait_until "Korvo's end at $where" message_has "Korvo ended: exit 0"
}

use_samples
start_view -- main.c stack.c
message_has "^Q quits" || fail "the start hint breaks \"^Q quits\": $(message_line)"
no_row_ends_inside || fail "the start hint breaks inside a phrase"
keys End
type_text " "
check_layout 80x24

columns=60
rows=15
tm resize-window -t "$session" -x "$columns" -y "$rows"
wait_until "the view at 60 columns" rows_fit
type_text " "  # changed again: the run before saved it
check_layout 60x15
