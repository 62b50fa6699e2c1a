-- One run of Korvo hosted by this Neovim: the child started over the link,
-- its requests served one at a time from the main loop until it ends, and
-- what it printed shown afterwards. The editor is held still for the run,
-- as under DOS: the person types only at Korvo's prompts and key waits, so
-- the buffers Korvo was told about stay what they were. ^C ends a run.
local api = vim.api
local uv = require("korvo.uv")
local frame = require("korvo.frame")
local services = require("korvo.services")
local slots = require("korvo.slots")
local messages = require("korvo.messages")
local config = require("korvo.config")
local hits = require("korvo.hits")
local windows = require("korvo.windows")
local marks = require("korvo.marks")
local M = {}

-- Korvo's environment: Neovim's, without any link of an outer run, with
-- the directory of korvo at the end of PATH so that the tools built beside
-- it (izgrep) are found when nothing earlier is.
local function environment(opts, program)
  local env = {}
  for k, v in pairs(opts.env or vim.fn.environ()) do
    if k ~= "YMSVC_FD" and k ~= "YMSVC_SHM" then env[k] = v end
  end
  if env.PATH and not opts.env and program:find("/") then
    env.PATH = env.PATH .. ":" .. vim.fn.fnamemodify(program, ":h")
  end
  return env
end

local function env_list(env, link_vars)
  local out = {}
  for k, v in pairs(env) do out[#out + 1] = k .. "=" .. v end
  for k, v in pairs(link_vars) do out[#out + 1] = k .. "=" .. v end
  return out
end

-- Where korvo puts its result file: the directory $TMP names (relative to
-- the run's directory), else the run's directory; in a directory that
-- others may write to (as /tmp), its folder korvo-UID there, as korvo(1)
-- says under FILES.
function M.result_path(env, cwd)
  local dir = env.TMP or cwd
  if dir:sub(1, 1) ~= "/" then dir = cwd .. "/" .. dir end
  dir = dir:gsub("/*$", "")
  local st = uv.fs_stat(dir == "" and "/" or dir)
  local uid = uv.getuid()
  local others_write = st and (math.floor(st.mode / 16) % 2 == 1 or math.floor(st.mode / 2) % 2 == 1)
  if st and st.type == "directory" and (others_write or (st.uid ~= uid and st.uid ~= 0)) then
    dir = dir .. "/korvo-" .. uid
  end
  return dir .. "/_KORVO_.TMP"
end

local function read_into(pipe, parts, ended)
  pipe:read_start(function(_, data)
    if data then parts[#parts + 1] = data else ended[pipe] = true end
  end)
end

-- Starts korvo and serves it to its end. opts: options (the option
-- string), korvo, env (a table, else Neovim's), cwd, transport ("shared" or
-- "socket"), replay (answers of the prompts), on_request (called with
-- each request and its answer), timeout_ms (no request for that long kills
-- korvo; none by default: a command may run for minutes), cursors and
-- names (the run's cursor line and slot name of given buffers),
-- keep_messages (every message kept in run.messages.log). Returns
-- the run.
function M.run(opts)
  local cwd = opts.cwd or vim.fn.getcwd()
  local parsed = require("korvo.options").parse(opts.options)
  local start, no_window = windows.begin(parsed.t and not parsed.c)
  if not start then return { link_end = no_window, answers = {}, stdout = {}, stderr = {}, options = opts.options } end
  local run = {
    slots = slots.new(start.run_win, cwd),
    messages = messages.new(opts.keep_messages),
    marked = 0, passed_over = {}, answers = {}, replay = vim.deepcopy(opts.replay or {}),
    stdout = {}, stderr = {}, requests = 0, link_end = nil, interrupted = false,
    options = opts.options or "", hits = hits.new(), queued = marks.queue(),
  }
  run.messages.before_draw = function() marks.place(run.queued) end
  local program, found_how
  if opts.korvo then
    program = vim.fn.exepath(opts.korvo)
    if program == "" then program = opts.korvo end
  else
    program, found_how = require("korvo.program").find()
    if not program then run.link_end = found_how; windows.finish(start); return run end
  end
  local start_buf = api.nvim_win_get_buf(run.slots.win)
  if api.nvim_buf_get_name(start_buf) ~= "" then
    run.start_name = vim.fn.fnamemodify(api.nvim_buf_get_name(start_buf), ":.")
  end
  marks.configure()
  local env = environment(opts, program)
  run.result_path = M.result_path(env, cwd)
  for buf, line in pairs(opts.cursors or {}) do run.slots.cursor[buf] = line end
  for buf, name in pairs(opts.names or {}) do run.slots.alias[buf] = name end
  if run.slots.current then slots.set_cursor(run.slots, run.slots.current, slots.cursor(run.slots, run.slots.current)) end
  local socket = require("korvo.transport.socket")
  local link, err = socket.new()
  if not link then run.link_end = err; windows.finish(start); return run end
  local shared
  local link_vars = { YMSVC_FD = "3", YMSVC_ENCODING = "UTF-8" }
  local stdio_extra = {}
  run.transport, run.transport_why = M.transport(opts.transport or config.get("transport"), link)
  if run.transport == "shared" then
    shared = require("korvo.transport.shared").new(link)
    if shared then
      link_vars.YMSVC_SHM = "4"
      stdio_extra[1] = shared.fd
    else
      run.transport, run.transport_why = "socket", "the shared region could not be made"
    end
  end
  local out_pipe, err_pipe = uv.new_pipe(false), uv.new_pipe(false)
  local exited = false
  local handle, pid = uv.spawn(program, {
    args = (opts.options and opts.options ~= "") and { opts.options } or {},
    env = env_list(env, link_vars),
    cwd = cwd,
    stdio = { nil, out_pipe, err_pipe, link.child_fd, stdio_extra[1] },
    -- A session of its own, so that ending a run ends its commands too.
    detached = true,
  }, function(code, signal)
    run.exit_code, run.exit_signal, exited = code, signal, true
  end)
  if shared then shared:after_spawn() end
  if not handle then
    link:close(); out_pipe:close(); err_pipe:close()
    if shared then shared:close() end
    run.link_end = "cannot start " .. program .. ": " .. tostring(pid) .. " (g:korvo_program names the program)"
    windows.finish(start)
    return run
  end
  run.pid = pid
  link:start()
  local ended = {}
  read_into(out_pipe, run.stdout, ended)
  read_into(err_pipe, run.stderr, ended)

  local saved = { hidden = vim.o.hidden, shortmess = vim.o.shortmess }
  vim.o.hidden = true
  vim.o.shortmess = saved.shortmess .. "A"
  M.active = run
  local loud_timestamps = require("korvo.result").quiet_timestamps(run.slots.list)
  -- Korvo does not read the link while its command runs, so it would not
  -- see Neovim go until the command ends: Neovim ending ends the run.
  local leave = api.nvim_create_autocmd("VimLeavePre", {
    callback = function() if run.pid and not run.exit_code then uv.kill(-run.pid, "sigterm") end end,
  })
  local serve_ok, serve_err = pcall(M.serve, run, shared or link, opts)
  -- Marks Korvo was told are done, whatever ended the run.
  local placed, place_err = pcall(marks.place, run.queued)
  if serve_ok and not placed then serve_ok, serve_err = false, place_err end
  pcall(api.nvim_del_autocmd, leave)
  loud_timestamps()
  M.active = nil
  if not serve_ok then
    -- ^C typed while a request waits on Neovim (a pause, a redraw) comes
    -- as an error out of that wait: the run was interrupted, nothing broke.
    if tostring(serve_err):find("Keyboard interrupt", 1, true) then
      run.interrupted = true
    else
      -- The end line takes the fault's first line; its trace goes with
      -- what korvo printed.
      local first = tostring(serve_err):match("^[^\n]*")
      run.link_end = "host fault: " .. first
      run.stderr[#run.stderr + 1] = tostring(serve_err) .. "\n"
    end
  end
  link:close()
  if shared then shared:close() end
  if run.interrupted or not serve_ok then M.stop(run) end
  -- The link is closed: korvo ends by itself within moments.
  if not vim.wait(5000, function() return exited end, 1) then
    M.stop(run)
    vim.wait(2000, function() return exited end, 10)
  end
  -- What korvo wrote last is read to the pipes' ends (a command it left
  -- running may hold them open: not for long).
  vim.wait(200, function() return ended[out_pipe] and ended[err_pipe] end, 5)
  for _, p in ipairs({ out_pipe, err_pipe }) do
    if not p:is_closing() then p:close() end
  end
  handle:close()
  windows.finish(start, run.slots)
  vim.o.hidden, vim.o.shortmess = saved.hidden, saved.shortmess
  messages.flush(run.messages)
  M.finish(run)
  return run
end

-- The transport a run will use, and why: "shared" when the setting allows
-- it and the shared region can be had here, else "socket".
function M.transport(setting, link)
  if setting == "socket" then return "socket", "g:korvo_transport is \"socket\"" end
  local ok, mod = pcall(require, "korvo.transport.shared")
  if not ok then return "socket", "the shared region's module did not load: " .. tostring(mod) end
  local can, why_not = mod.available(link)
  if can then return "shared", "LuaJIT's FFI maps the shared region" end
  return "socket", why_not
end

-- What a run searched, for its end line and its quickfix list's title:
-- the word and the files of a search, the files of a compiler mode.
local function what_was_run(run)
  local o = require("korvo.options").parse(run.options)
  local what = {}
  if o.mode == 0 then
    local w = run.answers[1]
    what.word = (type(w) == "string" and w ~= "") and w or run.cursor_word
    if what.word == "" then what.word = nil end
  end
  local typed = o.mode == 0 and run.answers[2]
  if o.o then
    what.files = "the open files"
  elseif type(typed) == "string" and typed ~= "" then
    what.files = typed
  else
    what.files = run.start_name
  end
  return what
end

-- After the run: what it did, and its hits as a new quickfix list.
function M.finish(run)
  run.cancelled = vim.tbl_contains(run.answers, false)
  run.what = what_was_run(run)
  run.hit_files = run.hits.files
  if run.hits.n > 0 and config.get("quickfix") then
    local w = run.what
    local title = (w.word and (w.word .. " ") or (run.options .. ": ")) .. (w.files or "")
    hits.to_quickfix(run.hits, "Korvo: " .. title, require("korvo.walk").word(run))
  end
end

-- Ends korvo and its commands: SIGTERM to its session, so that korvo
-- deletes its result file, then SIGKILL when it does not go.
function M.stop(run)
  if run.pid and not run.exit_code then
    uv.kill(-run.pid, "sigterm")
    if not vim.wait(2000, function() return run.exit_code ~= nil end, 10) then
      uv.kill(-run.pid, "sigkill")
    end
  end
end

local FOPEN = 0x2004 -- BX of YMSVC_FOpen

-- Serves requests until the link closes or breaks.
function M.serve(run, link, opts)
  -- When the wait for the next request began; nil while requests come.
  -- (The clock is read only when a request has not come within the
  -- transport's spin: a call out of Lua in the loop of every request would
  -- cost more than the rest of the loop.)
  local since
  -- Each request, its registers becoming its answer's: sent before the
  -- next request is decoded into the same tables.
  local request = { regs = {} }
  local queued = run.queued
  -- Whether the request last answered was an open.
  local opened = false
  while true do
    local bytes, fault, size = link:take()
    if fault then
      run.link_end = "the editor closed the link: " .. fault
      return
    end
    if bytes then
      since = nil
      local req, why = frame.decode_request(bytes, size, request)
      if not req then
        run.link_end = "the editor closed the link: " .. why
        return
      end
      run.requests = run.requests + 1
      -- The answer is made in the request's own register table; a
      -- transcript keeps what was sent.
      if opts.on_request then
        req.sent = {}
        for k, v in pairs(req.regs) do req.sent[k] = v end
      end
      opened = req.regs.BX == FOPEN
      local regs, blocks, note = services.serve(run, req)
      if opts.on_request then opts.on_request(run, req, regs, blocks, note) end
      if not regs then
        if not run.interrupted then run.link_end = "the editor closed the link: " .. (note or "") end
        return
      end
      local _, too_big = link:send_answer(regs, blocks)
      if too_big then run.link_end = "the editor closed the link: " .. too_big; return end
    elseif link:is_closed() then
      run.link_end = link:fault_text() or "the program closed the link"
      return
    elseif not opened and marks.place(queued, 1) then
      -- One queued mark placed while Korvo works on its next request; then
      -- a look for that request again. Not right after an open: Korvo asks
      -- FInfo 'Z' at once then, and would wait for the mark.
    elseif link:arriving() then
      -- The next request is there.
    elseif queued.n > 0 then
      -- Korvo is slow to ask: the queued marks go before any wait.
      opened = false
    else
      since = since or uv.now()
      local ok, why = link:wait(opts.timeout_ms and math.max(1, opts.timeout_ms - (uv.now() - since)) or 1000)
      if not ok and why == -2 then
        run.interrupted = true
        run.link_end = "interrupted (^C): the editor closed the link"
        return
      end
      if opts.timeout_ms and uv.now() - since >= opts.timeout_ms then
        run.link_end = "no request for " .. opts.timeout_ms / 1000 .. " s: korvo killed"
        M.stop(run)
        return
      end
    end
  end
end

-- How a run ended, in one line.
function M.end_line(run)
  return require("korvo.summary").of(run).text
end

return M
