#!/bin/sh
# The Neovim host's fault cases: tests/nvim/lua/korvo_test/faults.lua,
# saving.lua (changed buffers before a run) and hostile.lua (hostile tools,
# files and names), each inside one Neovim, then Neovim itself ending in
# the middle of a run, which must end Korvo and its command and leave no
# result file.
#   tests/nvim/faults.sh BIN_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$(cd "$1" && pwd)
for part in faults saving hostile; do
  "$here/host-case.sh" "$part" "$bin" || { echo "FAIL a fault case of korvo_test/$part.lua"; exit 1; }
done

# Neovim ends while Korvo's command runs: a tool that says who runs it and
# then waits far longer than the test.
work=$(mktemp -d /tmp/korvo-quit.XXXXXX)
trap 'rm -rf "$work"' EXIT
cat >"$work/waitgrep" <<'TOOL'
#!/bin/sh
ps -o ppid= -p $PPID | tr -d ' ' >"$PIDS_AT"
sleep 60
TOOL
chmod +x "$work/waitgrep"
printf 'int alpha;\n' >"$work/a.c"
(cd "$work" && XDG_CACHE_HOME="$work/cache" PIDS_AT="$work/korvo.pid" KORVO="waitgrep" TMP="$work" PATH="$work:$bin:$PATH" \
  exec nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$root/editors/nvim" --cmd "runtime plugin/korvo.lua" -c "lua require('korvo.ui').driver = { before_prompt = function() vim.api.nvim_feedkeys(vim.fn.exists('g:a') == 1 and 'a.c\r' or 'alpha\r', 'nt', false); vim.g.a = 1; return true end }" \
  -c "Korvo t" </dev/null >/dev/null 2>&1) &
editor=$!
i=0
while [ ! -s "$work/korvo.pid" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$work/korvo.pid" ] || { echo "FAIL the run never reached its command"; kill $editor; exit 1; }
korvo=$(cat "$work/korvo.pid")
kill -TERM $editor
wait $editor || true
i=0
while kill -0 "$korvo" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$korvo" 2>/dev/null; then echo "FAIL korvo $korvo still runs after Neovim ended"; exit 1; fi
if [ -e "$work/_KORVO_.TMP" ]; then echo "FAIL the result file is left behind"; exit 1; fi
echo "faults: all cases ended cleanly"
