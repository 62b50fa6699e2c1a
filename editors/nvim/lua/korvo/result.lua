-- The result file in the editor (`YMSVC_FOpen` mode 2): opened once, as
-- docs/hosting.md asks of every host, and its lines put into a buffer of
-- no file exactly as they are on disk. Neovim's own reading would convert
-- them by 'fileencodings' and 'fileformats', and the walk reads the
-- editor's copy: it must hold the bytes the tools wrote.
local api = vim.api
local uv = require("korvo.uv")
local M = {}

-- O_NOFOLLOW is not among libuv's constants and differs by machine. Where
-- it is unknown the open still cannot go through a link unseen: the file
-- opened must be the one lstat found at the path, and that was no link.
local function nofollow_flag()
  local arch = jit and jit.arch or ""
  if arch == "x64" or arch == "x86" or arch:match("^mips") then return 0x20000 end
  if arch:match("^arm") or arch:match("^ppc") then return 0x8000 end
  return 0
end
local c = uv.constants
local open_flags = c.O_RDONLY + c.O_NONBLOCK + c.O_NOCTTY + nofollow_flag()

-- Where the lines are handed to the buffer: a result file of a million
-- lines is neither held whole as one string nor as one list.
M.chunk = 1024 * 1024

-- Whether a name is that of a result file: its last part `_KORVO_.TMP`,
-- letter case aside, as the stand-in tells it.
function M.is_result_name(name)
  return (name:match("[^/\\]*$") or ""):upper() == "_KORVO_.TMP"
end

-- Opens the result file at path: never through a link, never waiting (a
-- FIFO opens at once and is refused), and keeps it only when what was
-- opened is a regular file of this user with exactly one link. Returns the
-- descriptor, or nil and why not.
function M.open(path)
  local seen = uv.fs_lstat(path)
  if not seen then return nil, "no such file" end
  if seen.type ~= "file" then return nil, "not a regular file" end
  local fd = uv.fs_open(path, open_flags, 0)
  if not fd then return nil, "cannot be opened" end
  local st = uv.fs_fstat(fd)
  if st and st.type == "file" and st.uid == uv.getuid() and st.nlink == 1
    and st.ino == seen.ino and st.dev == seen.dev then
    return fd
  end
  uv.fs_close(fd)
  return nil, "not a regular file of this user with one link"
end

-- Reads the open file into a buffer, replacing its lines: split at LF, a CR
-- before an LF dropped (as the stand-in reads files), every other byte
-- kept, NUL included. Returns true, or nil when a read failed. Each chunk's
-- lines go to the buffer at once; the pieces of a line cut by chunk ends
-- wait for its end.
local function fill(buf, fd)
  local first, pieces = true, {}
  local function hand_over(lines)
    api.nvim_buf_set_lines(buf, first and 0 or -1, -1, false, lines)
    first = false
  end
  while true do
    local data = uv.fs_read(fd, M.chunk, -1)
    if data == nil then return nil end
    if data == "" then break end
    local lines, n, at = {}, 0, 1
    local nl = data:find("\n", 1, true)
    if nl and #pieces > 0 then
      pieces[#pieces + 1] = data:sub(1, nl - 1)
      local line = table.concat(pieces)
      pieces = {}
      if line:byte(-1) == 13 then line = line:sub(1, -2) end
      n, lines[1], at = 1, line, nl + 1
      nl = data:find("\n", at, true)
    end
    while nl do
      local stop = nl - 1
      if stop >= at and data:byte(stop) == 13 then stop = stop - 1 end
      n = n + 1
      lines[n] = data:sub(at, stop)
      at = nl + 1
      nl = data:find("\n", at, true)
    end
    if at <= #data then pieces[#pieces + 1] = data:sub(at) end
    -- Nothing yet when the chunk ends inside the first line: the buffer's
    -- old lines go only with the new ones, or else an empty line would
    -- stay in front of them.
    if n > 0 then hand_over(lines) end
  end
  if #pieces > 0 then
    hand_over({ table.concat(pieces) })
  elseif first then
    hand_over({})
  end
  return true
end

-- Whether buf is a result buffer of Korvo's (one that a run made, or took
-- over from the person while it held no changes).
function M.is_own(buf)
  return vim.b[buf].korvo_result == true
end

-- Whether buf holds changes of the person's that a read or a close would
-- throw away: changed, and not Korvo's own result buffer (whose changes
-- are Korvo's to drop).
function M.holds_persons_changes(buf)
  return vim.bo[buf].modified and not M.is_own(buf)
end

local function load_from(buf, fd)
  local bo = vim.bo[buf]
  bo.buftype, bo.swapfile, bo.modifiable = "nofile", false, true
  -- No undo history of a result file of 100 MB.
  local undolevels = bo.undolevels
  bo.undolevels = -1
  local ok, filled = pcall(fill, buf, fd)
  bo.undolevels = undolevels
  uv.fs_close(fd)
  if not ok or not filled then return nil, "cannot be read" end
  bo.modified = false
  vim.b[buf].korvo_result = true
  return true
end

-- Makes buf Korvo's result buffer holding the file at path, read as
-- above. Returns true, or nil and why it could not.
function M.load(buf, path)
  local fd, why = M.open(path)
  if not fd then return nil, why end
  return load_from(buf, fd)
end

-- The result buffer for the file at path (full), read as above: the
-- buffer Neovim has of that name, taken over when it holds no changes of
-- the person's, else a new one (a buffer of the name that is not loaded
-- holds no text and makes way). Returns the buffer and 1 for one Neovim
-- had, 0 for a new one; or nil and why not.
function M.buffer_for(path)
  for _, old in ipairs(api.nvim_list_bufs()) do
    if api.nvim_buf_get_name(old) == path then
      if not api.nvim_buf_is_loaded(old) then
        api.nvim_buf_delete(old, { force = true })
        break
      end
      if M.holds_persons_changes(old) then return nil, "a buffer of it has unsaved changes" end
      local ok, why = M.load(old, path)
      if not ok then return nil, why end
      return old, 1
    end
  end
  local fd, why = M.open(path)
  if not fd then return nil, why end
  local buf = api.nvim_create_buf(false, false)
  vim.bo[buf].buftype = "nofile"
  api.nvim_buf_set_name(buf, path)
  if not load_from(buf, fd) then
    api.nvim_buf_delete(buf, { force = true })
    return nil, "cannot be read"
  end
  return buf, 0
end

-- For the run's time: a buffer of the person's that holds a file of a
-- result file's name, which Korvo's drop step deletes before it closes the
-- buffer, is not reported by Neovim as "no longer available" (E211) when
-- the run makes it current. Korvo's own result buffers are of no file and
-- never checked. Returns the undo of it.
function M.quiet_timestamps(bufs)
  local group = api.nvim_create_augroup("korvo_result_timestamps", { clear = true })
  for _, buf in ipairs(bufs) do
    if vim.bo[buf].buftype == "" and M.is_result_name(api.nvim_buf_get_name(buf)) then
      api.nvim_create_autocmd("FileChangedShell", {
        group = group, buffer = buf,
        callback = function() vim.v.fcs_choice = "" end,
      })
    end
  end
  return function() pcall(api.nvim_del_augroup_by_id, group) end
end

return M
