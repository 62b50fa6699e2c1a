-- The editor's open files as Korvo sees them: a window of at most 32 slots
-- onto Neovim's buffer list, which may be far longer. At the start of a run
-- the window holds the current buffer first, then the other listed, named
-- buffers in buffer number order; "$M04F" takes one out. A file Korvo opens
-- that is not in the window joins at the end while there is room, and
-- otherwise takes the slot of a buffer Korvo no longer needs (the one it
-- used least recently): that buffer stays open in Neovim, it only leaves
-- the window. A slot changes only at an open that is answered 0 or 1, the
-- slot then current being the one that changed, and never a slot that
-- Korvo may still use (docs/hosting.md "Slots"): the current file, the file
-- current when the run began or when it first opened a file (where Korvo
-- returns to), the result file and the file the walk stands in.
--
-- A slot's name is its buffer's full path, except for a file that Korvo
-- itself opened in this run: that one keeps the name Korvo opened it by,
-- so that Korvo's later lookups by that name find it as their own at once
-- (a slot that holds exactly the name looked for wins before any slot that
-- merely ends in it).
local api = vim.api
local disk = require("korvo.disk")
local marks = require("korvo.marks")
local result = require("korvo.result")
local windows = require("korvo.windows")
local M = {}

M.letters = "123456789ABCDEFGHIJKLMNOPQRSTUVW"
-- As many slots as there are letters: Korvo reaches no slot past them.
M.window_size = #M.letters

-- A buffer that is a slot at the start of a run: a listed buffer of a name
-- whose text is a file's or lives in memory only. (Korvo's result file of
-- an earlier run is unlisted: no slot.)
local function is_slot_buffer(buf)
  if not api.nvim_buf_is_valid(buf) or not vim.bo[buf].buflisted then return false end
  local bt = vim.bo[buf].buftype
  return (bt == "" or bt == "nofile" or bt == "acwrite") and api.nvim_buf_get_name(buf) ~= ""
end

-- A new slot window, made at the start of a run shown in win.
function M.new(win, cwd)
  local self = { list = {}, cursor = {}, prepared = {}, alias = {}, blocks = {}, found = {}, changed_flags = {}, marked_lines = {}, line_counts = {},
    read_only = {}, win = win, cwd = cwd, current = nil, used = {}, clock = 0 }
  local shown = api.nvim_win_get_buf(win)
  if is_slot_buffer(shown) then
    self.list[1], self.current, self.first = shown, shown, shown
  end
  for _, buf in ipairs(api.nvim_list_bufs()) do
    if #self.list >= M.window_size then break end
    if buf ~= shown and is_slot_buffer(buf) then self.list[#self.list + 1] = buf end
  end
  return self
end

function M.index(self, buf)
  for i, b in ipairs(self.list) do
    if b == buf then return i - 1 end
  end
  return nil
end

-- The name a slot is handed out by.
function M.name(self, buf)
  return self.alias[buf] or api.nvim_buf_get_name(buf)
end

-- Whether a buffer has unsaved changes, as of the last command string or
-- open: only those change it while Korvo runs.
function M.changed(self, buf)
  local c = self.changed_flags[buf]
  if c == nil then
    c = api.nvim_buf_get_option(buf, "modified")
    self.changed_flags[buf] = c
  end
  return c
end

-- Where a name handed out is cut: its 1 KiB room less the NUL.
M.name_room = 1023

-- The answer blocks that hand out a buffer's name at segment seg: the name
-- cut at M.name_room bytes, with its NUL. Kept for the run, since nothing
-- renames a buffer while Korvo runs, and made again (its text kept) only
-- when the slot's segment moved: most requests of a pass ask for a name,
-- and blocks made afresh for each would be most of what the pass leaves
-- to the collector.
function M.name_blocks(self, buf, seg)
  local b = self.blocks[buf]
  if b and b[1][1] == seg then return b end
  local t = b and b[1][3] or M.name(self, buf):sub(1, M.name_room) .. "\0"
  b = { { seg, 0, t } }
  self.blocks[buf] = b
  return b
end

local function no_line_end(buf)
  return api.nvim_buf_call(buf, function() return vim.fn.line2byte(2) end) == -1
end

-- What the run keeps of its buffers' changed flags, marked lines and
-- line counts, dropped after a request that may change a buffer.
function M.forget_buffers(self)
  self.changed_flags, self.marked_lines, self.line_counts = {}, {}, {}
end

-- Lines of a buffer; a buffer of one empty line read from an empty file
-- holds none. (The closure lives in a function of its own: LuaJIT compiles
-- no function that makes one, and this one runs for nearly every request.)
function M.line_count(buf)
  local n = api.nvim_buf_line_count(buf)
  if n == 1 and api.nvim_buf_get_lines(buf, 0, 1, false)[1] == "" and no_line_end(buf) then
    return 0
  end
  return n
end

-- The cursor line the run keeps for a buffer. It may stand on the end line
-- just past the last line, which Neovim's own cursor cannot.
function M.cursor(self, buf)
  local c = self.cursor[buf]
  if c then return c end
  if api.nvim_win_get_buf(self.win) == buf then
    c = api.nvim_win_get_cursor(self.win)[1]
  else
    c = math.max(1, api.nvim_buf_get_mark(buf, '"')[1])
  end
  self.cursor[buf] = c
  return c
end

-- Puts the run's cursor on a line, kept between line 1 and the end line,
-- and Neovim's cursor on the nearest real line. Korvo's cursor is a line:
-- Neovim's keeps its column while it stays on that line, so that the word
-- Korvo takes from the cursor is the one the person stands on.
function M.set_cursor(self, buf, line)
  local last = M.line_count(buf)
  line = math.max(1, math.min(line, last + 1))
  self.cursor[buf] = line
  if api.nvim_win_get_buf(self.win) == buf then
    local shown = math.max(1, math.min(line, api.nvim_buf_line_count(buf)))
    if api.nvim_win_get_cursor(self.win)[1] ~= shown then api.nvim_win_set_cursor(self.win, { shown, 0 }) end
  end
end

-- Makes a buffer the current file: shown in the run's window, its cursor
-- where the run keeps it. Nothing to do when it is current and shown
-- already: the run moves Neovim's cursor of the current file only through
-- set_cursor, so it stands where the run keeps it (Korvo selects the file
-- of every hit, mostly the one that is current).
function M.make_current(self, buf)
  if self.current == buf and self.cursor[buf] and api.nvim_win_get_buf(self.win) == buf then return end
  self.clock = self.clock + 1
  self.current, self.used[buf] = buf, self.clock
  if api.nvim_win_get_buf(self.win) ~= buf then windows.show(self.win, buf) end
  M.set_cursor(self, buf, M.cursor(self, buf))
end

-- The slot of an open file that name stands for: first by name alone, as
-- the same name after upper-casing (and `\` read as `/`), then by where
-- the file lies on disk.
function M.find(self, name)
  local slot = self.found[name]
  if slot then return slot end
  slot = M.find_by_name(self, name)
  if slot then
    self.found[name] = slot
    return slot
  end
  local path = disk.resolve(name, self.cwd)
  if not path then return nil end
  local real = disk.real(path)
  for i, buf in ipairs(self.list) do
    if disk.real(api.nvim_buf_get_name(buf)) == real then return i - 1 end
  end
  return nil, path
end

-- The slot found by name alone. Kept for the run until the list changes
-- (names do not change while Korvo runs): Korvo opens the file of every
-- hit by its name, mostly one that is open already.
function M.find_by_name(self, name)
  local full = name:gsub("\\", "/")
  if full:sub(1, 1) ~= "/" then full = self.cwd .. "/" .. full end
  full = disk.normal(full):upper()
  local given = name:gsub("\\", "/"):upper()
  for i, buf in ipairs(self.list) do
    local alias = self.alias[buf]
    if api.nvim_buf_get_name(buf):upper() == full or (alias and alias:gsub("\\", "/"):upper() == given) then
      return i - 1
    end
  end
  return nil
end

-- The slots that Korvo may still hold by number.
local function held(self, buf)
  return buf == self.current or buf == self.first or buf == self.anchor or buf == self.result or buf == self.walked
end

-- The slot a file that is not in the window goes into: the next one while
-- there is room, else the slot of the buffer Korvo used least recently of
-- those it holds no more; nil when it holds them all.
function M.free_slot(self)
  if #self.list < M.window_size then return #self.list end
  local slot, oldest
  for i, buf in ipairs(self.list) do
    local used = self.used[buf] or 0
    if not held(self, buf) and (not oldest or used < oldest) then slot, oldest = i - 1, used end
  end
  return slot
end

-- The file in a slot made current again; mode 2 reads it again first,
-- and fails (-1) where that would read over the person's changes.
local function open_in_slot(self, buf, mode, name)
  if mode == 2 then
    if not M.reload(self, buf, name) then return -1 end
    self.result = buf
  end
  M.make_current(self, buf)
  if mode == 2 then M.set_cursor(self, buf, 1) end
  return 1
end

-- Puts buf, a file not in the window, into a slot (M.free_slot) and makes
-- it current. answer: 0 when Neovim had no buffer of it, 1 when it had.
local function take_slot(self, buf, name, mode, answer)
  local slot = M.free_slot(self)
  if not slot then
    if answer == 0 then api.nvim_buf_delete(buf, { force = true }) end
    return 2
  end
  self.list[slot + 1] = buf
  self.alias[buf], self.blocks[buf], self.found = name, nil, {}
  if answer == 0 or mode == 2 then self.cursor[buf] = 1 end
  M.make_current(self, buf)
  return answer
end

-- Opens a file and makes it current (FOpen). A file not in the window
-- takes a slot (M.free_slot): answered 0 when Neovim had no buffer of it
-- and 1 when it had. Returns the answer: 0 opened, 1 already open, 2 no
-- free slot, -1 none. Only a regular file is read as a hit's file; the
-- result file (mode 2) is read as korvo.result reads it.
function M.open(self, name, mode)
  if name == "" then return -1 end
  -- Where Korvo returns to is current at its first open of the run.
  if self.anchor == nil then self.anchor = self.current or false end
  local slot, path = M.find(self, name)
  if slot then return open_in_slot(self, self.list[slot + 1], mode, name) end
  if not path then return -1 end
  if mode == 2 then
    -- The result file: Korvo deletes it at the end and the buffer stays, so
    -- it is a buffer of no file, which Neovim neither writes nor checks,
    -- and not one of the person's: unlisted, and no slot of a later run.
    local buf, answer = result.buffer_for(path)
    if not buf then return -1 end
    if M.index(self, buf) then return open_in_slot(self, buf, mode, name) end
    vim.bo[buf].buflisted = false
    local taken = take_slot(self, buf, name, mode, answer)
    if taken ~= 2 then self.result = buf end
    return taken
  end
  if not disk.regular_file(path) then return -1 end
  -- Named as :edit names a file, relative to the current directory where
  -- it lies below it (its full path is still what FInfo hands out). Neovim
  -- gives the buffer it has of that file, under whatever name, or a new
  -- one, numbered after every buffer there is.
  local newest = vim.fn.bufnr("$")
  local buf = vim.fn.bufadd(vim.fn.fnamemodify(path, ":."))
  local answer = buf > newest and 0 or 1
  if M.index(self, buf) then return open_in_slot(self, buf, mode, name) end
  if not api.nvim_buf_is_loaded(buf) then
    vim.fn.bufload(buf)
    -- A run keeps Neovim's swap-file question off the screen ('shortmess'
    -- A), so a file that another Neovim edits, or whose edit crashed, would
    -- be taken up without a word and left for the person to change twice.
    -- It opens read-only instead, the question's safe answer, and the end
    -- line names it. Neovim gives a buffer the swap name ending in ".swp"
    -- unless that one is taken.
    local swap = vim.fn.swapname(buf)
    if swap ~= "" and not swap:match("%.swp$") then
      vim.bo[buf].readonly = true
      self.read_only[#self.read_only + 1] = vim.fn.fnamemodify(api.nvim_buf_get_name(buf), ":.")
    end
  end
  vim.bo[buf].buflisted = true
  return take_slot(self, buf, name, mode, answer)
end

-- Reads the result file again into its open buffer (mode 2): its lines
-- replaced, marks dropped. Never over unsaved changes of the person's: a
-- buffer of theirs at that path that holds any is kept as it is, and the
-- open fails (false). A file that cannot be read safely leaves the buffer
-- as it was, as in the stand-in.
function M.reload(self, buf, name)
  if result.holds_persons_changes(buf) then return false end
  local path = disk.resolve(name, self.cwd)
  if path and result.load(buf, path) then
    marks.clear(buf)
    self.cursor[buf] = 1
  end
  return true
end

-- Closes the current file ("$M04F"); services.lua refuses it first for a
-- buffer with unsaved changes that is not a result buffer.
function M.close_current(self)
  local slot = self.current and M.index(self, self.current)
  if not slot then return nil end
  local buf = self.current
  table.remove(self.list, slot + 1)
  local next_buf = self.list[slot + 1] or self.list[#self.list]
  if next_buf then
    M.make_current(self, next_buf)
  else
    self.current = nil
    windows.show_empty(self.win)
  end
  self.cursor[buf], self.prepared[buf], self.alias[buf], self.blocks[buf] = nil, nil, nil, nil
  self.found = {}
  pcall(api.nvim_buf_delete, buf, { force = true })
  return buf
end

return M
