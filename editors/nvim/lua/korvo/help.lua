-- The help file's tags for a plugin loaded straight from a checkout, which
-- carries none: made from a copy of the help file in Neovim's cache, which
-- joins 'runtimepath', so that nothing is written into the checkout.
local uv = require("korvo.uv")
local M = {}

local function same_file(a, b)
  local sa, sb = uv.fs_stat(a), uv.fs_stat(b)
  return sa and sb and sa.size == sb.size and sa.mtime.sec == sb.mtime.sec
end

-- doc: the checkout's doc folder, holding korvo.txt.
function M.from_cache(doc)
  local dir = vim.fn.stdpath("cache") .. "/korvo/help"
  local copy = dir .. "/doc/korvo.txt"
  if not (same_file(doc .. "/korvo.txt", copy) and uv.fs_stat(dir .. "/doc/tags")) then
    vim.fn.mkdir(dir .. "/doc", "p")
    if not uv.fs_copyfile(doc .. "/korvo.txt", copy) then return false end
    -- The copy takes the source's time, so that the next start sees it as
    -- current without reading either file.
    local st = uv.fs_stat(doc .. "/korvo.txt")
    uv.fs_utime(copy, st.atime.sec, st.mtime.sec)
    local ok = pcall(vim.cmd, "silent helptags " .. vim.fn.fnameescape(dir .. "/doc"))
    if not ok then return false end
  end
  vim.opt.runtimepath:append(dir)
  return true
end

return M
