#!/bin/sh
# The plugin as a Neovim user drives it (tests/nvim/lua/korvo_test/workflow.lua),
# in a headless Neovim that loads it from the source tree.
#   tests/nvim/workflow.sh BIN_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$(cd "$1" && pwd)
cache=$(mktemp -d /tmp/korvo-workflow-cache.XXXXXX)
trap 'rm -rf "$cache"' EXIT
XDG_CACHE_HOME=$cache nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$root/editors/nvim" --cmd "runtime plugin/korvo.lua" \
  --cmd "lua package.path = '$here/lua/?.lua;' .. package.path" \
  -c "lua require('korvo_test.workflow').main('$bin', '$root')" </dev/null >/dev/null 2>"$cache/stderr" ||
  { grep -o 'FAIL.*' "$cache/stderr" || cat "$cache/stderr"; exit 1; }
echo "workflow: every case held"
