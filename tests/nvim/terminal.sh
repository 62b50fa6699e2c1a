#!/bin/sh
# The Neovim host in a real terminal: Neovim's own screen at 80x24 in tmux,
# the plugin loaded as a package. A search run with the walk (the marks as
# signs, the cursor on each hit, the messages), then a compiler mode whose
# compiler is not installed (what the shell said shown after the run).
#   tests/nvim/terminal.sh BIN_DIR PLUGIN_DIR
set -eu
bin=$(cd "$1" && pwd)
plugin=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/korvo-nvim-term.XXXXXX)
server=korvo-nvim-$$
cleanup() { tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/src"
printf 'int alpha;\nint beta;\nint alpha2;\n' >"$work/src/one.c"
printf 'void alpha(void);\n' >"$work/src/two.c"
# A PATH without any compiler of the compiler modes.
mkdir "$work/path"
for tool in sh cat rm ls env; do ln -s "$(command -v $tool)" "$work/path/$tool"; done

tmux -L "$server" -f /dev/null new-session -d -s t -x 80 -y 24 \
  "cd '$work' && env -u KORVO TMP='$work' PATH='$work/path:$bin' TERM=xterm-256color \
   $(command -v nvim) -u NONE -i NONE -n --cmd 'set rtp^=$plugin' --cmd 'runtime plugin/korvo.lua' \
   --cmd 'set shortmess+=I' src/one.c; sleep 30"

screen() { tmux -L "$server" capture-pane -p -t t; }
keys() { tmux -L "$server" send-keys -t t "$@"; }
# Waits until the screen holds a text, at most 10 s.
await() {
  i=0
  while ! screen | grep -qF -- "$1"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      echo "FAIL: the screen never showed: $1"; echo "--- screen:"; screen; exit 1
    fi
    sleep 0.1
  done
}
expect_line() {  # the cursor line of the screen's window holds a text
  screen | grep -qF -- "$1" || { echo "FAIL: $2"; screen; exit 1; }
}

await "one.c"
keys ":Korvo t" Enter
# The word prompt names the word it takes from the cursor (on "int").
await "Search Word? [int] ->"
keys "alpha" Enter
await "Search Files?"
keys "src/*.c" Enter
# The first hit: one.c line 1, with the sign of a mark in the margin, the
# cursor on the word (column 5), and the message line saying where the
# walk stands and which keys move it.
await "hit 1 of 3: src/one.c 1: int alpha;  (^N next, ^B back, ESC end)"
expect_line ">>int alpha;" "no sign on the first hit of one.c"
expect_line "1,5 " "the jump did not land on the searched word"
keys C-n
await ">>int alpha2;"
await "hit 2 of 3: src/one.c 3: int alpha2;"
# A resize during the walk is drawn at once, at the new size, and the
# message line comes back with it.
tmux -L "$server" resize-window -t t -x 100 -y 30
i=0
while [ "$(screen | sed -n 29p | wc -c)" -le 81 ]; do
  i=$((i + 1))
  [ $i -le 50 ] || { echo "FAIL: the resize during the walk was not drawn"; screen; exit 1; }
  sleep 0.1
done
await "hit 2 of 3: src/one.c 3: int alpha2;  (^N next"
tmux -L "$server" resize-window -t t -x 80 -y 24
keys C-n
await ">>void alpha(void);"
keys C-n
await "(there is no more tag information)"
keys Escape
await "Korvo: 3 hits in 2 files"
[ "$(screen | grep -c '>>')" -ge 1 ] || { echo "FAIL: no marks left in view"; screen; exit 1; }

# A compiler mode without its compiler: the shell's complaint is shown,
# and the end line says so.
keys ":Korvo 1" Enter
await "cl: not found"
await "Korvo: the compiler was not found: sh: 1: cl: not found"
if screen | grep -qF "Press ENTER"; then echo "FAIL: a run ends in a hit-enter prompt"; screen; exit 1; fi

# ^C while "Complete mark." is held: the run ends as interrupted, with no
# trace of the wait it broke.
keys ":Korvo t alpha src/*.c" Enter
await "Complete mark."
keys C-c
await "Korvo: interrupted"
if screen | grep -qE "Error executing|host fault|traceback"; then echo "FAIL: ^C left a trace"; screen; exit 1; fi

# :messages holds one line per run, not one per step of the walk.
keys ":messages" Enter
await "Korvo: interrupted"
if screen | grep -qE "hit [0-9]+ of|Now marking|Tagjump"; then
  echo "FAIL: :messages keeps the steps of a run"; screen; exit 1
fi
[ "$(screen | grep -c '^Korvo: ')" -eq 3 ] || { echo "FAIL: :messages does not hold one line per run"; screen; exit 1; }
keys Enter
keys ":qa!" Enter
echo "terminal: the walk, the marks and the output after the run were seen at 80x24"
