-- The editor's open files as Korvo sees them: slots 0 to 63 are the run's
-- own list of buffers. It starts as the listed, named buffers in buffer
-- number order; a file Korvo has opened joins at the end and "$M04F" takes
-- one out, so the order stays what Korvo was told for the whole run, as
-- the editor is held still while Korvo runs.
--
-- A slot's name is its buffer's full path, except for a file that Korvo
-- itself opened in this run: that one keeps the name Korvo opened it by,
-- so that Korvo's later lookups by that name find it as their own at once
-- (a slot that holds exactly the name looked for wins before any slot that
-- merely ends in it).
local api = vim.api
local disk = require("korvo.disk")
local result = require("korvo.result")
local M = {}

M.letters = "123456789ABCDEFGHIJKLMNOPQRSTUVW"
M.max_open = 64

local function is_slot_buffer(buf)
  if not api.nvim_buf_is_valid(buf) or not vim.bo[buf].buflisted then return false end
  local bt = vim.bo[buf].buftype
  return (bt == "" or bt == "nofile" or bt == "acwrite") and api.nvim_buf_get_name(buf) ~= ""
end

-- A new slot list, made at the start of a run.
function M.new(win, cwd)
  local self = { list = {}, cursor = {}, prepared = {}, alias = {}, texts = {}, blocks = {}, found = {}, changed_flags = {}, marked_lines = {},
    win = win, cwd = cwd, current = nil }
  for _, buf in ipairs(api.nvim_list_bufs()) do
    if is_slot_buffer(buf) then self.list[#self.list + 1] = buf end
  end
  local shown = api.nvim_win_get_buf(win)
  if M.index(self, shown) then self.current = shown end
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

-- That name as the text handed out, cut at 1023 bytes, with its NUL; kept
-- for the run, since nothing renames a buffer while Korvo runs.
function M.name_text(self, buf)
  local t = self.texts[buf]
  if not t then
    t = M.name(self, buf):sub(1, 1023) .. "\0"
    self.texts[buf] = t
  end
  return t
end

-- The answer blocks that hand out a buffer's name at segment seg, kept
-- with the text: most requests of a pass ask for a name, and blocks made
-- afresh for each would be most of what the pass leaves to the collector.
function M.name_blocks(self, buf, seg)
  local b = self.blocks[buf]
  if not b or b[1][1] ~= seg then
    b = { { seg, 0, M.name_text(self, buf) } }
    self.blocks[buf] = b
  end
  return b
end

local function no_line_end(buf)
  return api.nvim_buf_call(buf, function() return vim.fn.line2byte(2) end) == -1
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
-- and Neovim's cursor on the nearest real line.
function M.set_cursor(self, buf, line)
  local last = M.line_count(buf)
  line = math.max(1, math.min(line, last + 1))
  self.cursor[buf] = line
  if api.nvim_win_get_buf(self.win) == buf then
    api.nvim_win_set_cursor(self.win, { math.max(1, math.min(line, api.nvim_buf_line_count(buf))), 0 })
  end
end

-- Makes a buffer the current file: shown in the run's window, its cursor
-- where the run keeps it. Nothing to do when it is current and shown
-- already: the run moves Neovim's cursor of the current file only through
-- set_cursor, so it stands where the run keeps it (Korvo selects the file
-- of every hit, mostly the one that is current).
function M.make_current(self, buf)
  if self.current == buf and self.cursor[buf] and api.nvim_win_get_buf(self.win) == buf then return end
  self.current = buf
  if api.nvim_win_get_buf(self.win) ~= buf then api.nvim_win_set_buf(self.win, buf) end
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

-- Opens a file into a new last slot and makes it current (FOpen).
-- Returns the answer: 0 opened, 1 already open, 2 no free slot, -1 none.
-- Only a regular file is read as a hit's file; the result file (mode 2)
-- is read as korvo.result reads it.
function M.open(self, name, mode)
  if name == "" then return -1 end
  local slot, path = M.find(self, name)
  if slot then
    local buf = self.list[slot + 1]
    if mode == 2 and not M.reload(self, buf, name) then return -1 end
    M.make_current(self, buf)
    if mode == 2 then M.set_cursor(self, buf, 1) end
    return 1
  end
  if not path then return -1 end
  if #self.list >= M.max_open then return 2 end
  local buf
  if mode == 2 then
    buf = result.new_buffer(path)
    if not buf then return -1 end
  else
    if not disk.regular_file(path) then return -1 end
    buf = vim.fn.bufadd(path)
    vim.fn.bufload(buf)
  end
  vim.bo[buf].buflisted = true
  self.list[#self.list + 1] = buf
  self.alias[buf], self.texts[buf], self.blocks[buf], self.found = name, nil, nil, {}
  self.cursor[buf] = 1
  M.make_current(self, buf)
  return 0
end

-- Reads the result file again into its open buffer (mode 2): its lines
-- replaced, marks dropped. Never over unsaved changes of the person's: a
-- buffer of theirs at that path that holds any is kept as it is, and the
-- open fails (false). A file that cannot be read safely leaves the buffer
-- as it was, as in the stand-in.
function M.reload(self, buf, name)
  if vim.bo[buf].modified and not result.is_own(buf) then return false end
  local path = disk.resolve(name, self.cwd)
  if path and result.load(buf, path) then
    require("korvo.marks").clear(buf)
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
    api.nvim_win_set_buf(self.win, api.nvim_create_buf(true, false))
  end
  self.cursor[buf], self.prepared[buf], self.alias[buf], self.texts[buf], self.blocks[buf] = nil, nil, nil, nil, nil
  self.found = {}
  pcall(api.nvim_buf_delete, buf, { force = true })
  return buf
end

return M
