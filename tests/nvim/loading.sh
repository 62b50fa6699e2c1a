#!/bin/sh
# The plugin loaded each documented way: from a checkout ('runtimepath'
# given editors/nvim) and installed under a prefix (a package on
# 'packpath'). Each time :help korvo and its tags lead to the manual; from a
# checkout no file is left in it; installed, korvo is found in the prefix's
# bin when it is not on $PATH, and a run works; found nowhere, the message
# names the setting.
#   tests/nvim/loading.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/korvo-loading.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL $*"; exit 1; }

# Runs Lua in a Neovim that reads the init file given; the Lua ends it with
# cquit and a message on failure.
nvim_with() {
  init=$1; shift
  (cd "$work" && env XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    nvim --headless -u "$init" -i NONE -n "$@" </dev/null >/dev/null 2>"$work/stderr") ||
    { cat "$work/stderr"; return 1; }
}
helps='for _, t in ipairs({"korvo", ":Korvo", "korvo-settings", "g:korvo_program", "g:korvo_quickfix", "korvo-quickfix"}) do
  local ok, e = pcall(vim.cmd, "help " .. t)
  if not ok or vim.fn.expand("%:t") ~= "korvo.txt" then io.stderr:write("no help for " .. t .. ": " .. tostring(e) .. "\n"); vim.cmd("cquit 1") end
  vim.cmd("helpclose") end'

# From a checkout.
tags_before=$(ls "$root/editors/nvim/doc")
echo "set rtp+=$root/editors/nvim" >"$work/checkout.vim"
nvim_with "$work/checkout.vim" -c "lua $helps" -c "qall!" || fail "help from a checkout"
[ "$(ls "$root/editors/nvim/doc")" = "$tags_before" ] || fail "loading from a checkout left a file in editors/nvim/doc"
nvim_with "$work/checkout.vim" -c "lua $helps" -c "qall!" || fail "help from a checkout, the second start"
# A plugin manager makes the tags in the plugin's doc folder of its clone:
# that clone stays clean to git (no untracked file to stop its updates).
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" check-ignore -q editors/nvim/doc/tags || fail "the tags :helptags makes in a clone are not ignored"
fi
# Found nowhere: the message names the setting, in :checkhealth too.
health_has='lua local text = table.concat(vim.api.nvim_buf_get_lines(0, 0, -1, false), "\n")
  for _, want in ipairs(vim.split(vim.env.WANT, ";")) do
    if not text:find(want, 1, true) then io.stderr:write("checkhealth lacks " .. want .. ":\n" .. text .. "\n"); vim.cmd("cquit 1") end end'
PATH=/usr/bin:/bin WANT="ERROR: korvo is not on \$PATH;set g:korvo_program;transport: " nvim_with "$work/checkout.vim" \
  -c "lua local p, why = require('korvo.program').find(); if p or not why:find('g:korvo_program') then io.stderr:write(tostring(p) .. ' ' .. tostring(why) .. '\n'); vim.cmd('cquit 1') end" \
  -c "checkhealth korvo" -c "$health_has" -c "qall!" || fail "korvo found nowhere"

# Installed under a prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
echo "set packpath^=$work/prefix/share/nvim/site" >"$work/installed.vim"
printf 'int alpha;\n' >"$work/a.c"
PATH=/usr/bin:/bin TMP=$work WANT="OK: korvo: $work/prefix/bin/korvo (korvo ;found beside the plugin;OK: izgrep: $work/prefix/bin/izgrep (izgrep ;transport: ;the result file goes to \$TMP" \
  nvim_with "$work/installed.vim" -c "lua $helps" \
  -c "lua local p = require('korvo.program').find(); if p ~= '$work/prefix/bin/korvo' then io.stderr:write('korvo found at ' .. tostring(p) .. '\n'); vim.cmd('cquit 1') end" \
  -c "checkhealth korvo" -c "$health_has" -c "bwipe!" \
  -c "lua local s = require('korvo.statuses'); if not io.open(s.pages()[1]) or s.meaning(21) ~= 'no command ran' then io.stderr:write('the installed page of the statuses: ' .. s.pages()[1] .. '\n'); vim.cmd('cquit 1') end" \
  -c "lua local said; vim.notify = function(m) said = m end; vim.cmd('edit a.c'); vim.cmd('Korvo 0 alpha a.c'); if said ~= 'Korvo: 1 hit in 1 file' then io.stderr:write('the run said ' .. tostring(said) .. '\n'); vim.cmd('cquit 1') end" \
  -c "qall!" || fail "the installed plugin"
echo "loading: the checkout and the installed package"
