#!/bin/sh
# Hostile programs in korvo's place against the real plugin in one headless
# Neovim: tests/nvim/lua/korvo_test/hostile_peers.lua.
#   tests/nvim/hostile_peers.sh BIN_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$(cd "$1" && pwd)
nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$root/editors/nvim" --cmd "runtime plugin/korvo.lua" \
  --cmd "lua package.path = '$here/lua/?.lua;' .. package.path" \
  -c "lua require('korvo_test.hostile_peers').main('$bin')" </dev/null >/dev/null 2>"${TMPDIR:-/tmp}/hostile_peers.$$" ||
  { cat "${TMPDIR:-/tmp}/hostile_peers.$$" >&2; rm -f "${TMPDIR:-/tmp}/hostile_peers.$$"; exit 1; }
rm -f "${TMPDIR:-/tmp}/hostile_peers.$$"
echo "hostile peers: every run ended with its fault named, Neovim stayed small and usable"
