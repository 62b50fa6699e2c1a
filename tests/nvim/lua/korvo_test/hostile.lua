-- A hostile tool, hostile files and hostile names against the Neovim host,
-- through real runs of korvo: each ends in a finished run or a clean
-- refusal, with the person's buffers unchanged and Neovim still serving.
-- The tool (`tool`, the search command) prints whatever TOOL_OUT holds.
local api = vim.api
local uv = require("korvo.uv")
local kit = require("korvo_test.kit")
local result = require("korvo.result")
local services = require("korvo.services")
local run_mod = require("korvo.run")
local check = kit.check
local M = {}

local tmp, bin

-- A run of the tool that prints bytes: mark the hits (and walk them with
-- keys when given). Records each FOpen and its answer, and each line
-- handed out by YMSVC_GetLine.
local function run_tool(bytes, opts)
  opts = opts or {}
  kit.write(tmp .. "/tool.out", bytes)
  local seen = { opens = {}, lines = {} }
  local r, ms = kit.run({
    dir = tmp, bin = bin, options = opts.options, answers = { "alpha", "a.c" }, keys = opts.keys,
    env = { KORVO = "tool", TOOL_OUT = tmp .. "/tool.out", PATH = tmp .. ":" .. bin .. ":/usr/bin:/bin" },
    on_request = function(_, req, regs, blocks)
      local name = services.name(req)
      if name == "YMSVC_FOpen" then
        local f = require("korvo.frame")
        seen.opens[#seen.opens + 1] = { f.text_at(req, req.sent.ES, req.sent.DX), regs and regs.BX }
      elseif name == "YMSVC_GetLine" and blocks and blocks[1] then
        seen.lines[#seen.lines + 1] = blocks[1][3]:sub(1, -2)
      end
    end,
  })
  return r, ms, seen
end

-- FOpen's answer (signed) for a name, letter case aside: Korvo opens a
-- tool's names upper-cased.
local function answer_for(seen, name)
  for _, o in ipairs(seen.opens) do
    if o[1]:upper() == name:upper() then return o[2] and (o[2] >= 32768 and o[2] - 65536 or o[2]) end
  end
  return nil
end

-- Whether Neovim still serves: a command and a buffer of its own.
local function serving()
  local buf = api.nvim_create_buf(false, true)
  api.nvim_buf_set_lines(buf, 0, -1, false, { "alive" })
  local ok = api.nvim_buf_get_lines(buf, 0, 1, false)[1] == "alive" and vim.fn.eval("1 + 1") == 2
  api.nvim_buf_delete(buf, { force = true })
  return ok
end

-- A hit in anything but a regular file is answered as a failed open
-- (-1), never read: a FIFO's open would wait for a writer for good, and
-- /dev/zero never ends. A link to a regular file is still a file.
local function hits_that_are_no_files()
  local cases = {
    { "a FIFO", "fifo.c", function(p) vim.fn.system({ "mkfifo", p }) end, -1 },
    { "a directory", "dir.c", function(p) uv.fs_mkdir(p, 448) end, -1 },
    { "a socket", "sock.c", function(p) local s = uv.new_pipe(false); s:bind(p); return s end, -1 },
    { "a link to /dev/zero", "zero.c", function(p) uv.fs_symlink("/dev/zero", p) end, -1 },
    { "a link to a FIFO", "tofifo.c", function(p) uv.fs_symlink(tmp .. "/fifo.c", p) end, -1 },
    { "a link to a regular file", "link.c", function(p) uv.fs_symlink(tmp .. "/a.c", p) end, 0 },
  }
  for _, case in ipairs(cases) do
    local what, name, make, expected = unpack(case)
    kit.clean_slate()
    local path = name:sub(1, 1) == "/" and name or tmp .. "/" .. name
    local handle = make(path)
    local r, ms, seen = run_tool(name .. " 1: alpha\n")
    if handle then handle:close() end
    check(ms < 10000, what .. ": the run took " .. ms .. " ms")
    check(r.exit_code ~= nil and run_mod.active == nil, what .. ": " .. run_mod.end_line(r))
    check(answer_for(seen, name) == expected, what .. ": FOpen answered " .. tostring(answer_for(seen, name))
      .. " (" .. run_mod.end_line(r) .. ")")
    if expected == -1 then
      local loaded = vim.fn.bufnr(path) ~= -1 and api.nvim_buf_is_loaded(vim.fn.bufnr(path))
      check(not loaded, what .. ": read into a buffer")
    end
    check(serving(), what .. ": Neovim no longer serves")
  end
  -- /dev/zero by its own name, as the line of a tag jump may give it.
  local slots = require("korvo.slots")
  local s = slots.new(api.nvim_get_current_win(), tmp)
  check(slots.open(s, "/dev/zero", 0) == -1 and vim.fn.bufnr("/dev/zero") == -1, "/dev/zero by name: opened")
end

-- result.open keeps only a regular file of this user with one link, at
-- the path itself: whatever else is there is refused at once.
local function result_file_kinds()
  local dir = tmp .. "/kinds"
  uv.fs_mkdir(dir, 448)
  kit.write(dir .. "/target", "x\n")
  local cases = {
    { "a regular file", function(p) kit.write(p, "x\n") end, true },
    { "a symbolic link to one", function(p) uv.fs_symlink(dir .. "/target", p) end, false },
    { "a second hard link", function(p) uv.fs_link(dir .. "/target", p) end, false },
    { "a FIFO", function(p) vim.fn.system({ "mkfifo", p }) end, false },
    { "a directory", function(p) uv.fs_mkdir(p, 448) end, false },
    { "nothing", function() end, false },
  }
  for i, case in ipairs(cases) do
    local what, make, kept = unpack(case)
    local path = dir .. "/" .. i .. "_KORVO_.TMP"
    make(path)
    local fd = result.open(path)
    check((fd ~= nil) == kept, "result file " .. what .. ": " .. (fd and "opened" or "refused"))
    if fd then uv.fs_close(fd) end
  end
end

-- The editor's copy of a result file holds the bytes on disk, whatever
-- 'fileencodings' would make of them: lines split at LF, a CR before it
-- dropped, NUL, bytes of code page 932 and long lines kept.
local function result_bytes()
  local long = string.rep("y", 70000)
  local cases = {
    { "code page 932", "a.c 1: \149\92 x\n", { "a.c 1: \149\92 x" } },
    { "CR LF and a last line without LF", "one\r\ntwo\rthree\nlast", { "one", "two\rthree", "last" } },
    { "NUL bytes", "a\0b\n\0\n", { "a\0b", "\0" } },
    { "a line over 64 KiB", long .. "\nz\n", { long, "z" } },
    { "not UTF-8 at all", "\255\254\n\128\n", { "\255\254", "\128" } },
  }
  local saved = vim.o.fileencodings
  vim.o.fileencodings = "ucs-bom,utf-8,cp932,latin1"
  for i, case in ipairs(cases) do
    local what, bytes, lines = unpack(case)
    local path = tmp .. "/bytes" .. i .. "_KORVO_.TMP"
    kit.write(path, bytes)
    local buf = result.buffer_for(path)
    check(buf ~= nil, "result bytes " .. what .. ": not read")
    if buf then
      check(vim.deep_equal(api.nvim_buf_get_lines(buf, 0, -1, false), lines),
        "result bytes " .. what .. ": " .. vim.inspect(api.nvim_buf_get_lines(buf, 0, 3, false)))
      check(not vim.bo[buf].modified and vim.bo[buf].buftype == "nofile", "result bytes " .. what .. ": a buffer of a file")
      api.nvim_buf_delete(buf, { force = true })
    end
  end
  vim.o.fileencodings = saved
end

-- Through korvo: a result line in code page 932 is handed back as
-- written, and a file named in code page 932 (its second byte a `\`) is
-- still jumped to.
local function code_page_932_walk()
  kit.clean_slate()
  local name = "\149\92.c" -- 表.c
  kit.write(tmp .. "/" .. name, "alpha\n")
  local saved = vim.o.fileencodings
  vim.o.fileencodings = "ucs-bom,utf-8,cp932,latin1"
  local r, _, seen = run_tool("a.c 1: \149\92 x\n" .. name .. " 1: alpha\n", { options = "t", keys = { "\14", "\14", "\27" } })
  vim.o.fileencodings = saved
  check(r.exit_code == 0, "code page 932: " .. run_mod.end_line(r))
  check(seen.lines[1] == "a.c 1: \149\92 x", "code page 932: the result line came back as " .. vim.inspect(seen.lines[1]))
  check(answer_for(seen, name) == 0, "code page 932: the file of the second hit was answered "
    .. tostring(answer_for(seen, name)) .. vim.inspect(seen.opens))
  local jumped = false
  for _, buf in ipairs(api.nvim_list_bufs()) do
    if api.nvim_buf_get_name(buf) == tmp .. "/" .. name and #require("korvo.marks").lines(buf) == 1 then jumped = true end
  end
  check(jumped, "code page 932: the file named in code page 932 holds no mark")
  check(seen.lines[2] == name .. " 1: alpha", "code page 932: the walk's second line was " .. vim.inspect(seen.lines[2]))
end

-- An old result file open as a buffer of the person's, which the drop
-- step deletes and closes: without changes it is closed and no E211 is
-- given; with changes it is kept as it is, the run's open of that path
-- fails, and the window shows again what it showed before the run.
local function person_buffer_of_the_result_file()
  for _, changed in ipairs({ false, true }) do
    local what = changed and "the person's changed result file" or "the person's result file"
    kit.clean_slate()
    local start = kit.buffer(tmp .. "/a.c")
    kit.write(tmp .. "/_KORVO_.TMP", "a.c 1: old\n")
    local buf = kit.buffer(tmp .. "/_KORVO_.TMP", changed and { "my notes" } or nil)
    api.nvim_win_set_buf(0, start)
    vim.v.errmsg = ""
    local r, seen
    local notices = kit.notices(function() r, _, seen = run_tool("a.c 1: int alpha;\n") end)
    local messages = vim.fn.execute("messages")
    check(not messages:find("E211") and not vim.v.errmsg:find("E211"), what .. ": E211 was given")
    check(run_mod.active == nil and r.exit_code ~= nil, what .. ": " .. run_mod.end_line(r))
    if changed then
      check(api.nvim_buf_is_valid(buf) and vim.bo[buf].modified, what .. ": closed or its flag cleared")
      check(api.nvim_buf_is_valid(buf) and api.nvim_buf_get_lines(buf, 0, -1, false)[1] == "my notes",
        what .. ": its text was replaced")
      check(answer_for(seen, tmp .. "/_KORVO_.TMP") == -1,
        what .. ": the result file's open answered " .. tostring(answer_for(seen, tmp .. "/_KORVO_.TMP")))
      check(kit.any(notices, "unsaved changes: it stays open"), what .. ": no word of the refused close")
      check(api.nvim_win_get_buf(0) == start, what .. ": the run did not end where it began: " .. run_mod.end_line(r))
    else
      check(not api.nvim_buf_is_valid(buf) or not vim.bo[buf].buflisted or vim.bo[buf].buftype == "nofile",
        what .. ": not closed")
      check(r.exit_code == 0, what .. ": " .. run_mod.end_line(r))
    end
  end
end

-- Buffers of hostile names and hostile contents stay as they were; each
-- run finishes.
local function hostile_buffers()
  kit.clean_slate()
  local names = {
    tmp .. "/new\nline.c", tmp .. "/esc\27[2J.c", tmp .. "/latin1-\233\255.c",
    tmp .. "/" .. string.rep("d", 200) .. "/" .. string.rep("n", 1200) .. ".c",
    tmp .. "/$(touch pwned).c", tmp .. "/`touch pwned`;'.c",
  }
  local bufs = {}
  for i, name in ipairs(names) do
    local buf = api.nvim_create_buf(true, false)
    local ok = pcall(api.nvim_buf_set_name, buf, name)
    if ok then
      api.nvim_buf_set_lines(buf, 0, -1, false, { "alpha " .. i, "\0nul\0" })
      bufs[#bufs + 1] = { buf, api.nvim_buf_get_name(buf) }
    end
  end
  -- Files of hostile contents: NUL bytes, a line over 64 KiB.
  kit.write(tmp .. "/nul.c", "a\0alpha\0b\n")
  kit.write(tmp .. "/long.c", string.rep("z", 70000) .. " alpha\n")
  kit.buffer(tmp .. "/nul.c")
  local current = kit.buffer(tmp .. "/long.c")
  api.nvim_win_set_buf(0, current)
  vim.g.korvo_save = "disk"
  local out = "nul.c 1: a\0alpha\0b\nlong.c 1: " .. string.rep("z", 70000) .. " alpha\n"
  -- The walk over the hits, and the command once for every open buffer,
  -- which takes the buffers' names into it.
  for _, run in ipairs({ { options = "t", keys = { "\14", "\14", "\14", "\27" } }, { options = "o" } }) do
    api.nvim_win_set_buf(0, current)
    local r = run_tool(out, run)
    check(r.exit_code == 0, "hostile buffers, options " .. run.options .. ": " .. run_mod.end_line(r))
    check(uv.fs_stat(tmp .. "/pwned") == nil, "hostile buffers, options " .. run.options .. ": a name ran as a command")
  end
  vim.g.korvo_save = nil
  for i, b in ipairs(bufs) do
    local buf, name = b[1], b[2]
    check(api.nvim_buf_is_valid(buf) and api.nvim_buf_get_name(buf) == name, "hostile name " .. i .. ": renamed or gone")
    check(api.nvim_buf_is_valid(buf) and vim.deep_equal(api.nvim_buf_get_lines(buf, 0, -1, false), { "alpha " .. i, "\0nul\0" })
      and vim.bo[buf].modified, "hostile name " .. i .. ": its text or flag changed")
  end
  check(serving(), "hostile buffers: Neovim no longer serves")
end

-- A result file of 100 MB: read into its buffer, every line, and the run
-- finishes.
local function big_result_file()
  kit.clean_slate()
  local line = string.rep("q", 99) .. "\n"
  local f = assert(io.open(tmp .. "/tool.out", "wb"))
  local block = string.rep(line, 10000)
  for _ = 1, 100 do f:write(block) end
  f:close()
  local r = kit.run({
    dir = tmp, bin = bin, answers = { "alpha", "a.c" },
    env = { KORVO = "tool", TOOL_OUT = tmp .. "/tool.out", PATH = tmp .. ":" .. bin .. ":/usr/bin:/bin" },
  })
  check(r.exit_code == 0, "100 MB result file: " .. run_mod.end_line(r))
  local found
  for _, buf in ipairs(api.nvim_list_bufs()) do
    if result.is_own(buf) and api.nvim_buf_is_loaded(buf) then found = buf end
  end
  check(found and api.nvim_buf_line_count(found) == 1000000,
    "100 MB result file: its buffer holds " .. (found and api.nvim_buf_line_count(found) or "no") .. " lines")
  os.remove(tmp .. "/tool.out")
  check(serving(), "100 MB result file: Neovim no longer serves")
end

function M.main(bin_dir)
  bin = bin_dir
  tmp = kit.scratch("korvo-hostile")
  kit.write(tmp .. "/a.c", "int alpha;\n")
  kit.script(tmp .. "/tool", "cat \"$TOOL_OUT\"\n")
  vim.g.korvo_program = bin .. "/korvo"
  kit.each({ hits_that_are_no_files, result_file_kinds, result_bytes, code_page_932_walk,
    person_buffer_of_the_result_file, hostile_buffers, big_result_file })
  kit.clean_slate()
  kit.finish(tmp)
end

return M
