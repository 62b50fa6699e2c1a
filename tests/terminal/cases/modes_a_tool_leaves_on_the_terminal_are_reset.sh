#!/usr/bin/env bash
# A tool that writes mode changes to the terminal by its name (/dev/tty
# does not open in Korvo's run) leaves none of them behind: when the view
# takes the terminal back after a run, mouse reporting, bracketed paste
# and a hidden cursor are off again, and the view's own alternate screen
# and keypad mode on again; after ^Q the terminal is as the shell had it.
source "$(dirname "$0")/../lib.sh"

use_samples
use_fake cl
log="$work/tool.log"
start_view -- main.c
pane '#{pane_tty}' > "$work/tty.name"
# Mouse reporting (three kinds, SGR encoding), bracketed paste, the cursor
# hidden, the cursor keys and keypad of a numeric keypad, the normal screen.
modes='\033[?1000h\033[?1002h\033[?1003h\033[?1006h\033[?2004h\033[?25l\033[?1l\033>\033[?1049l'
tool() {
  cat > "$work/bin/$1" <<TOOL
#!/bin/sh
{ printf '$modes' > /dev/tty; } 2>> "$log" && echo "/dev/tty opened" >> "$log"
printf '$modes' > "\$(cat "$work/tty.name")"
$2
TOOL
  chmod +x "$work/bin/$1"
}

# Search mode, the editor's screen shown meanwhile.
tool izgrep ""
search stack_push "*.c"
wait_for_end
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the view's screen is not the alternate one after the search"
[ "$(pane '#{keypad_cursor_flag}')" = 1 ] || fail "the view's cursor keys mode is not on again after the search"
for flag in mouse_any_flag mouse_standard_flag mouse_button_flag mouse_all_flag mouse_sgr_flag; do
  [ "$(pane "#{$flag}")" = 0 ] || fail "$flag is still on after the search"
done
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden after the search"
grep -q "/dev/tty" "$log" || fail "/dev/tty did not fail"
grep -qx "/dev/tty opened" "$log" && fail "/dev/tty opened in Korvo's run"

# A compiler with the terminal handed to it, which turns the alternate
# screen on as well and writes something, so that its screen is held.
tool cl 'printf "\033[?1049h"  > "$(cat "'"$work"'/tty.name")"; echo "fake cl: done" >&2'
run_with 1
wait_until "the compiler's words held" screen_has "Press a key to return to the editor."
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the held words are not on the plain screen"
[ "$(pane '#{mouse_any_flag}')" = 0 ] || fail "mouse reporting is on while the words are held"
keys Enter
wait_for_end
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the view's screen is not the alternate one after the compiler"
[ "$(pane '#{mouse_any_flag}')" = 0 ] || fail "mouse reporting is still on after the compiler"
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden after the compiler"
[ "$(pane '#{keypad_cursor_flag}')" = 1 ] || fail "the view's cursor keys mode is not on again after the compiler"

keys C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
expect_terminal_restored
