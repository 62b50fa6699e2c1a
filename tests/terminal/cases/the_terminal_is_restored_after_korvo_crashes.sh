#!/usr/bin/env bash
# Korvo (here a stand-in that writes on the terminal and dies of SIGSEGV)
# fails: the view says how it ended, draws itself whole again and goes on;
# after ^Q the shell has its terminal back as it was.
source "$(dirname "$0")/../lib.sh"

use_samples
use_fake korvo-that-crashes
start_view YUMO_KORVO="$work/bin/korvo-that-crashes" -- main.c stack.c

run_with t
wait_until "what Korvo wrote before the crash, held" screen_has "korvo-that-crashes: going down"
keys Enter
wait_until "the view to report the crash" message_has "Korvo ended: killed by signal 11"
if screen_has "going down"; then fail "what the crash wrote is still on the editor's screen"; fi

keys F6
wait_until "the view to go on after the crash" status_has " 2:stack.c "
keys C-q
[ "$(view_exit_status)" = 0 ] || fail "the view did not end with status 0"
expect_terminal_restored
