# Drives the real yumo-standin in a real terminal: a tmux session of its
# own (private socket, unique name), keys sent with send-keys, the screen
# read back with capture-pane. Every wait polls the screen until a
# condition holds or the time is up; nothing sleeps for a fixed time.
#
# Sourced by each case, which CTest starts with STANDIN, KORVO_BINARY, SAMPLES and
# FAKES set (tests/terminal/CMakeLists.txt). A machine without tmux skips.

set -euo pipefail

if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipped"
  exit 77
fi
: "${STANDIN:?}" "${KORVO_BINARY:?}" "${SAMPLES:?}" "${FAKES:?}"
export LC_ALL=C.UTF-8
unset TMUX  # a private server of our own, also when ctest runs inside tmux

rows=30
columns=100
patience=${TERMINAL_TEST_PATIENCE:-30}  # seconds any one wait may take
work=$(mktemp -d "${TMPDIR:-/tmp}/korvo-terminal.XXXXXX")
work=$(cd "$work" && pwd -P)
socket="korvo-terminal-$$-$RANDOM"
session="view-$$"
mkdir -p "$work/bin"

tm() { tmux -L "$socket" "$@"; }

finish() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

# ---- setting up

# The sample tree, copied: the tests edit files and Korvo writes its result
# file next to them.
use_samples() { cp -R "$SAMPLES"/. "$work/"; }

# A fake tool from tests/terminal/fakes, first on the view's PATH as NAME.
use_fake() { cp "$FAKES/$1" "$work/bin/${2:-$1}"; chmod +x "$work/bin/${2:-$1}"; }

# start_view [NAME=value...] -- FILE...: the view on FILEs in the work
# directory. When it ends, the shell notes its exit status and the
# terminal's modes, and keeps the pane open.
start_view() {
  local settings=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do settings+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  printf 'set -g default-terminal tmux-256color\nset -g status off\n' > "$work/tmux.conf"
  local view="env -u KORVO PATH='$work/bin:$PATH' LC_ALL=C.UTF-8 TMP='$work' YUMO_KORVO='$KORVO_BINARY'"
  local setting file
  for setting in "${settings[@]+"${settings[@]}"}"; do view+=" '$setting'"; done
  view+=" '$STANDIN'"
  for file in "$@"; do view+=" '$file'"; done
  local shell="cd '$work' && stty -a > stty.before && sh -c 'echo \$\$ > view.pid; exec \"\$0\" \"\$@\"' $view;"
  shell+=" echo \"view exit \$?\"; stty -a > stty.after; exec sleep 3600"
  tm -f "$work/tmux.conf" new-session -d -s "$session" -x "$columns" -y "$rows" "$shell"
  wait_until "the view to draw its status line" status_has "F1 help"
}

# ---- looking

screen() { tm capture-pane -p -t "$session"; }
row() { screen | sed -n "$1p"; }
# The status line is the last row that offers F1; a message too long for
# one row takes the rows below it (and the text gives way above).
status_row() { screen | grep -nF " F1 help " | tail -1 | cut -d: -f1; }
status_line() { local at; at=$(status_row); row "${at:-$((rows - 1))}"; }
# The message line's rows, joined: a row broken at a blank ends in it.
message_line() {
  local at
  at=$(status_row)
  screen | tail -n +$((${at:-$((rows - 1))} + 1)) | sed 's/ *$//' | paste -sd' ' | sed 's/ *$//'
}
pane() { tm display -p -t "$session" "$1"; }

screen_has() { screen | grep -qF -- "$1"; }
status_has() { status_line | grep -qF -- "$1"; }
status_lacks() { ! status_has "$1"; }
message_has() { message_line | grep -qF -- "$1"; }
message_is_empty() { [ -z "$(message_line | tr -d ' ')" ]; }
# The line numbers drawn with a mark ('*' after the number), in order.
marked_lines() { screen | sed -n "1,$((rows - 2))p" | sed -nE 's/^ *([0-9]+)\*.*/\1/p' | xargs; }
marks_are() { [ "$(marked_lines)" = "$1" ]; }
# The status line names the file in front and the cursor line.
at() { status_has ":$1 " && status_has "line $2/"; }

# ---- acting

keys() { tm send-keys -t "$session" "$@"; }
type_text() { tm send-keys -t "$session" -l -- "$1"; }
# A prompt's answer: the text, then Enter.
answer() {
  [ -n "$1" ] && type_text "$1"
  keys Enter
}

# run_with OPTIONS [WORD FILES]: a run from F9, OPTIONS in place of the
# option string offered; with WORD and FILES, the search word and the file
# pattern answered too.
run_with() {
  keys F9
  wait_until "the option prompt" message_has "Korvo option string"
  keys C-u
  answer "$1"
  [ $# -ge 3 ] || return 0
  wait_until "the search word prompt" message_has "Search Word? ->"
  answer "$2"
  wait_until "the file prompt" message_has "Search Files? ->"
  answer "$3"
}

# search WORD FILES: a run of the empty option string (search mode and tag
# jump), the search word and the file pattern answered.
search() { run_with "" "$1" "$2"; }

# wait_past_held WHAT COMMAND...: wait_until, leaving any screen of held
# output on the way with Enter.
wait_past_held() { poll_until leave_held "$@"; }
leave_held() {
  if screen_has "Press a key to return to the editor."; then keys Enter; fi
}

# The line that says how Korvo ended, past any held output.
wait_for_end() { wait_past_held "Korvo's end" message_has "Korvo ended: "; }

# The view has switched the terminal's signal keys on for Korvo's run: it
# does once Korvo has been left alone for a moment.
keys_passed_on() { stty -a < "$(pane '#{pane_tty}')" | grep -Eq '(^| )isig( |$)'; }

# ---- judging

# The process has ended (a zombie whose parent has gone counts as ended).
ended() { [ ! -e "/proc/$1" ] || grep -q ') Z' "/proc/$1/stat" 2>/dev/null; }

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen:" >&2
  screen >&2 || true
  exit 1
}

# wait_until WHAT COMMAND...: polls COMMAND until it succeeds.
wait_until() { poll_until true "$@"; }

# poll_until BETWEEN WHAT COMMAND...: polls COMMAND until it succeeds,
# running BETWEEN after each try that failed; fails once the patience is up.
poll_until() {
  local between=$1 what=$2
  shift 2
  local deadline=$((SECONDS + patience))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && fail "waited ${patience}s for $what"
    "$between"
    sleep 0.05
  done
}

# The lines of FILE that hold WORD, as the marks should show them.
lines_holding() { grep -nF -- "$1" "$work/$2" | cut -d: -f1 | xargs; }

# No mode that a program turns on by writing to the terminal is on: mouse
# reporting, application keypad and cursor keys; the cursor is shown.
expect_no_modes_left() {
  local flag
  for flag in mouse_any_flag mouse_standard_flag mouse_button_flag mouse_all_flag mouse_sgr_flag \
              keypad_flag keypad_cursor_flag; do
    [ "$(pane "#{$flag}")" = 0 ] || fail "$flag is still on $1"
  done
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden $1"
}

# The shell got the terminal back as it was: out of the alternate screen,
# no mode left on, and every mode of the line discipline as before the
# view started (the first line of stty -a, speed and size, aside).
expect_terminal_restored() {
  wait_until "the shell to note the terminal's modes" test -s "$work/stty.after"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  expect_no_modes_left "after the view ended"
  diff <(tail -n +2 "$work/stty.before") <(tail -n +2 "$work/stty.after") >&2 ||
    fail "the terminal's modes differ from before (above: before <, after >)"
}

# The view's exit status as the shell noted it, once it has ended.
view_exit_status() {
  wait_until "the view to end" screen_has "view exit "
  screen | sed -nE 's/^view exit ([0-9]+)$/\1/p' | tail -1
}
