#!/bin/sh
# Runs one of the Neovim host's own cases (a module of tests/nvim/lua/korvo_test
# with main(bin, transport)) in a headless Neovim and prints its failures.
#   tests/nvim/host-case.sh MODULE BIN_DIR [shared|socket]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
module=$1
bin=$(cd "$2" && pwd)
transport=${3:-shared}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$root/editors/nvim" --cmd "runtime plugin/korvo.lua" \
  --cmd "lua package.path = '$here/lua/?.lua;' .. package.path" \
  -c "lua local ok, e = pcall(require('korvo_test.$module').main, '$bin', '$transport')
      if not ok then io.stderr:write('FAIL the case itself: ' .. tostring(e) .. '\\n'); vim.cmd('cquit 2') end" \
  </dev/null >/dev/null 2>"$err" || status=$?
grep -ao 'FAIL.*' "$err" || true
[ $status -eq 0 ] && echo "$module ($transport): all cases hold"
exit $status
