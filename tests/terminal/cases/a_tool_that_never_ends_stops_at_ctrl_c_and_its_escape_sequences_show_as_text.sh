#!/usr/bin/env bash
# A tool that never ends is stopped by ^C, as a shell's foreground job is:
# its process group gets SIGINT, Korvo goes on with what the result file
# holds (nothing here), and the view comes back with its end line. What
# the tool printed, a hostile file name's escape sequences among it (title,
# clipboard, clear screen, a fake prompt), is shown as text, never acted on.
source "$(dirname "$0")/../lib.sh"

use_samples
# Search mode: the complaint names a file whose name sets the title and
# the clipboard, clears the screen and draws a prompt; then it hangs.
cat > "$work/bin/izgrep" <<'TOOL'
#!/bin/sh
printf 'izgrep: \033]2;owned\007\033]52;c;ZXZpbA==\007\033[2J\033[Hfake$ : cannot open\n' >&2
echo $$ > "$FAKE_PIDS"
while :; do sleep 1; done
TOOL
chmod +x "$work/bin/izgrep"
start_view FAKE_PIDS="$work/tool.pid" -- main.c
title_before=$(pane '#{pane_title}')
search stack_push "*.c"
wait_until "the tool to run" test -s "$work/tool.pid"
tool=$(cat "$work/tool.pid")
wait_until "the keys to be passed on" keys_passed_on
keys C-c
wait_until "the tool's words once it was stopped" screen_has "Press a key to return to the editor."
kill -0 "$tool" 2>/dev/null && fail "the tool still runs after ^C"
screen_has 'izgrep: ^[]2;owned^G^[]52;c;ZXZpbA==^G^[[2J^[[Hfake$ : cannot open' ||
  fail "the escape sequences are not shown as text"
[ "$(pane '#{pane_title}')" = "$title_before" ] || fail "the tool's output set the pane's title"
[ -z "$(tm list-buffers 2>/dev/null)" ] || fail "the tool's output set the clipboard"
keys Enter
wait_until "Korvo's end after the interrupted search" message_has "Korvo ended: exit 0"
message_has "nothing was marked" || fail "the end line does not say that nothing was marked"
status_has "line 1/" || fail "Enter at the held screen reached the editor"

# A compiler mode's command has the terminal: ^C stops it there too.
cat > "$work/bin/cl" <<'TOOL'
#!/bin/sh
echo "fake cl: compiling, for ever" >&2
while :; do sleep 1; done
TOOL
chmod +x "$work/bin/cl"
run_with 1
wait_until "the compiler's words" screen_has "fake cl: compiling, for ever"
wait_until "the keys to be passed on" keys_passed_on
keys C-c
wait_until "the held screen after ^C" screen_has "Press a key to return to the editor."
keys Space
wait_until "Korvo's end after the interrupted compiler" message_has "Korvo ended: exit 0"
message_has "nothing was marked; the last line of output: fake cl: compiling, for ever" ||
  fail "the end line does not quote the compiler's last line"
keys C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
expect_terminal_restored
