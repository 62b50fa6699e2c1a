#!/bin/sh
# Runs one of the Neovim host's own cases (a module of tests/nvim/lua/korvo_test
# with main(bin, transport)) in a headless Neovim that loads the plugin from
# the source tree, and prints its failures. Neovim's cache, where the plugin
# makes its help tags, is a directory of the case's own.
#   tests/nvim/host-case.sh MODULE BIN_DIR [shared|socket]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
module=$1
bin=$(cd "$2" && pwd)
transport=${3:-shared}
cache=$(mktemp -d /tmp/korvo-case.XXXXXX)
trap 'rm -rf "$cache"' EXIT
status=0
# A Neovim that hangs (a read that never ends) is killed: SIGTERM would not
# end one blocked in open().
XDG_CACHE_HOME=$cache timeout -s KILL 100 nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$root/editors/nvim" \
  --cmd "runtime plugin/korvo.lua" --cmd "lua package.path = '$here/lua/?.lua;' .. package.path" \
  -c "lua local ok, e = pcall(function() require('korvo_test.$module').main('$bin', '$transport') end)
      if not ok then io.stderr:write('FAIL the case itself: ' .. tostring(e) .. '\\n'); vim.cmd('cquit 2') end" \
  </dev/null >/dev/null 2>"$cache/stderr" || status=$?
# What Neovim said when it ended without naming a failure.
grep -ao 'FAIL.*' "$cache/stderr" || { [ $status -eq 0 ] || cat "$cache/stderr"; }
[ $status -eq 0 ] && echo "$module ($transport): all cases hold"
exit $status
