#!/bin/sh
# The question before a run, on Neovim's own screen in tmux: with neither
# 'autowrite' nor 'autowriteall' and a changed buffer, :Korvo asks once,
# naming the number of changed buffers. "Search the files as on disk"
# writes nothing and the buffer keeps its changes; "Write them" writes the
# buffer; ESC ends the run before its first prompt, nothing written.
#   tests/nvim/save_question.sh BIN_DIR PLUGIN_DIR
set -eu
bin=$(cd "$1" && pwd)
plugin=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/korvo-nvim-save.XXXXXX)
server=korvo-nvim-save-$$
cleanup() { tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

printf 'int alpha;\n' >"$work/a.c"
printf 'old\n' >"$work/b.c"

tmux -L "$server" -f /dev/null new-session -d -s t -x 100 -y 24 \
  "cd '$work' && env -u KORVO TMP='$work' PATH='$bin:/usr/bin:/bin' TERM=xterm-256color \
   $(command -v nvim) -u NONE -i NONE -n --cmd 'set rtp^=$plugin' --cmd 'runtime plugin/korvo.lua' \
   --cmd 'set shortmess+=I noautowrite noautowriteall' b.c; sleep 30"

screen() { tmux -L "$server" capture-pane -p -t t; }
keys() { tmux -L "$server" send-keys -t t "$@"; }
fail() { echo "FAIL: $1"; echo "--- screen:"; screen; exit 1; }
# Waits until the screen holds a text, at most 10 s.
await() {
  i=0
  while ! screen | grep -qF -- "$1"; do
    i=$((i + 1))
    [ $i -le 100 ] || fail "the screen never showed: $1"
    sleep 0.1
  done
}
# A search run up to its question, the question answered with a key.
run_answering() {
  keys ":Korvo 0" Enter
  await "Korvo: 1 buffer has unsaved changes. Before the run:"
  await "[W]rite them, (S)earch the files as on disk, (C)ancel the run:"
  keys "$1"
}
prompts() {
  await "Search Word?"
  keys "alpha" Enter
  await "Search Files?"
  keys "a.c" Enter
}
modified_flag() {  # the buffer's 'modified' as Neovim shows it
  keys ":echo 'modified=' . &modified" Enter
  await "modified=$1"
}

await "b.c"
keys ":call setline(1, 'new')" Enter

run_answering s
prompts
await "Korvo:"
[ "$(cat "$work/b.c")" = old ] || fail "searched as on disk, yet b.c was written"
modified_flag 1

run_answering Escape
await "interrupted"
screen | grep -qF "Search Word?" && fail "a prompt came after ESC at the question"
[ "$(cat "$work/b.c")" = old ] || fail "cancelled, yet b.c was written"
modified_flag 1

run_answering w
prompts
await "Korvo:"
[ "$(cat "$work/b.c")" = new ] || fail "b.c was not written: $(cat "$work/b.c")"
modified_flag 0

keys ":qa!" Enter
echo "save question: each answer did what it says"
