-- The window a run shows Korvo's files in, and the person's windows put
-- back afterwards. Like :cc, a run never takes over a special window (the
-- quickfix list, help, a terminal, a preview or floating window, an output
-- window): it starts from the current window when that is a normal one,
-- else the previous window, else the first normal window of the tab page,
-- else a new split. When the run ends the person is where it began, unless
-- the walk took them to a hit: then they stay there, in the run's window.
local api = vim.api
local result = require("korvo.result")
local M = {}

-- Shows buf in win as the run goes from file to file: recording no jump
-- and leaving the alternate file as it is, so that CTRL-O and CTRL-^ after
-- a run lead to the person's own places, never to Korvo's result file.
function M.show(win, buf)
  vim.cmd(("keepjumps keepalt call nvim_win_set_buf(%d, %d)"):format(win, buf))
end

-- Shows an empty buffer of no file in win, where Korvo has no file to
-- show: gone once it is no longer shown.
function M.show_empty(win)
  local empty = api.nvim_create_buf(false, true)
  vim.bo[empty].bufhidden = "wipe"
  M.show(win, empty)
end

-- A window whose buffer may be replaced by one of Korvo's files.
function M.usable(win)
  if not api.nvim_win_is_valid(win) or api.nvim_win_get_config(win).relative ~= "" then return false end
  if vim.fn.win_gettype(win) ~= "" or vim.wo[win].previewwindow then return false end
  local buf = api.nvim_win_get_buf(win)
  -- A buffer that goes once hidden would go (or, changed, refuse to): it
  -- keeps its window, as one of the person's that Korvo must not lose.
  local bh = vim.bo[buf].bufhidden
  if bh == "wipe" or bh == "unload" or bh == "delete" then return false end
  local bt = vim.bo[buf].buftype
  if bt == "" or bt == "acwrite" then return true end
  -- A buffer of no file is a memory file of the person's when listed, or
  -- Korvo's own result file; unlisted, it is some plugin's scratch window.
  return bt == "nofile" and (vim.bo[buf].buflisted or result.is_own(buf))
end

local function chosen_window()
  local here = api.nvim_get_current_win()
  if M.usable(here) then return here end
  local previous = vim.fn.win_getid(vim.fn.winnr("#"))
  if previous ~= 0 and M.usable(previous) then return previous end
  for _, win in ipairs(api.nvim_tabpage_list_wins(0)) do
    if M.usable(win) then return win end
  end
  return nil
end

-- Chooses the run's window and makes it current. Returns the place the
-- run began: the window the person was in, the run's window with the
-- buffer and view it had (the only window whose buffer a run changes),
-- and whether that is a split made for the run. walks: the run may end on
-- a hit (option t). nil and why when a split is needed and the screen has
-- no room for one (E36).
function M.begin(walks)
  local start = { win = api.nvim_get_current_win() }
  local win = chosen_window()
  if not win then
    -- Empty until Korvo makes a file current.
    if not pcall(vim.cmd, "aboveleft split") then
      return nil, "no room for a window to show the files in (E36): close a window"
    end
    win = api.nvim_get_current_win()
    M.show_empty(win)
    start.split = win
  elseif walks then
    -- Where the run's window stands is a jump back from the hit the walk
    -- may leave it on, as from a hit :cc went to.
    api.nvim_win_call(win, function() vim.cmd("normal! m'") end)
  end
  start.run_win = win
  start.run_buf = api.nvim_win_get_buf(win)
  start.run_view = api.nvim_win_call(win, vim.fn.winsaveview)
  if win ~= start.win then api.nvim_set_current_win(win) end
  return start
end

-- Whether the walk left the person on a hit: the file it jumped to last is
-- the current file, shown in the run's window.
local function on_a_hit(slots)
  return slots.walked ~= nil and slots.current == slots.walked and api.nvim_win_is_valid(slots.win)
    and api.nvim_win_get_buf(slots.win) == slots.walked
end

-- Puts the person back where the run began, or leaves them on the hit.
function M.finish(start, slots)
  if slots and on_a_hit(slots) then
    api.nvim_set_current_win(slots.win)
    -- The file the window showed is the alternate one, as after :cc.
    if not start.split and slots.walked ~= start.run_buf and api.nvim_buf_is_valid(start.run_buf) then
      pcall(vim.fn.setreg, "#", start.run_buf)
    end
    return
  end
  local win = start.run_win
  if start.split and api.nvim_win_is_valid(win) and #api.nvim_tabpage_list_wins(api.nvim_win_get_tabpage(win)) > 1 then
    api.nvim_win_close(win, true)
  elseif api.nvim_win_is_valid(win) and api.nvim_buf_is_valid(start.run_buf) then
    if api.nvim_win_get_buf(win) ~= start.run_buf then M.show(win, start.run_buf) end
    api.nvim_win_call(win, function() vim.fn.winrestview(start.run_view) end)
  end
  if api.nvim_win_is_valid(start.win) then api.nvim_set_current_win(start.win) end
end

return M
