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
local windows = require("korvo.windows")
local M = {}

-- Exit statuses of korvo(1), for the line that says how a run ended.
M.meanings = {
  [1] = "the editor link failed or no editor answered",
  [18] = "the result file could not be used",
  [19] = "a hit's file was not among the open files after opening it",
  [20] = "more than 32 files were open",
  [33] = "the editor answered a prompt outside the accepted values",
}

local function korvo_program(opts)
  return opts.korvo or vim.g.korvo_program or "korvo"
end

-- Korvo's environment: Neovim's, without any link of an outer run, with
-- the directory of korvo at the end of PATH so that the tools built beside
-- it (izgrep) are found when nothing earlier is.
local function environment(opts, program, link_vars)
  local env = opts.env or vim.fn.environ()
  local out = {}
  for k, v in pairs(env) do
    if k ~= "YMSVC_FD" and k ~= "YMSVC_SHM" then
      if k == "PATH" and not opts.env and program:find("/") then
        v = v .. ":" .. vim.fn.fnamemodify(program, ":h")
      end
      out[#out + 1] = k .. "=" .. v
    end
  end
  for k, v in pairs(link_vars) do out[#out + 1] = k .. "=" .. v end
  return out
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
  local program = vim.fn.exepath(korvo_program(opts))
  if program == "" then program = korvo_program(opts) end
  local cwd = opts.cwd or vim.fn.getcwd()
  local start = windows.begin()
  local run = {
    slots = slots.new(start.run_win, cwd),
    messages = messages.new(opts.keep_messages),
    marked = 0, passed_over = {}, answers = {}, replay = vim.deepcopy(opts.replay or {}),
    stdout = {}, stderr = {}, requests = 0, link_end = nil, interrupted = false,
  }
  for buf, line in pairs(opts.cursors or {}) do run.slots.cursor[buf] = line end
  for buf, name in pairs(opts.names or {}) do run.slots.alias[buf] = name end
  run.slots.texts = {}
  if run.slots.current then slots.set_cursor(run.slots, run.slots.current, slots.cursor(run.slots, run.slots.current)) end
  local socket = require("korvo.transport.socket")
  local link, err = socket.new()
  if not link then run.link_end = err; windows.finish(start); return run end
  local shared
  local link_vars = { YMSVC_FD = "3", YMSVC_ENCODING = "UTF-8" }
  local stdio_extra = {}
  if opts.transport ~= "socket" then
    local ok, mod = pcall(require, "korvo.transport.shared")
    shared = ok and mod.available(link) and mod.new(link) or nil
    if shared then
      link_vars.YMSVC_SHM = "4"
      stdio_extra[1] = shared.fd
    end
  end
  local out_pipe, err_pipe = uv.new_pipe(false), uv.new_pipe(false)
  local exited = false
  local handle, pid = uv.spawn(program, {
    args = (opts.options and opts.options ~= "") and { opts.options } or {},
    env = environment(opts, program, link_vars),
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
    run.link_end = "cannot start " .. program .. ": " .. tostring(pid)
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
  -- Korvo does not read the link while its command runs, so it would not
  -- see Neovim go until the command ends: Neovim ending ends the run.
  local leave = api.nvim_create_autocmd("VimLeavePre", {
    callback = function() if run.pid and not run.exit_code then uv.kill(-run.pid, "sigterm") end end,
  })
  local serve_ok, serve_err = pcall(M.serve, run, shared or link, opts)
  pcall(api.nvim_del_autocmd, leave)
  M.active = nil
  if not serve_ok then run.link_end = "host fault: " .. tostring(serve_err) end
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
  return run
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
    elseif not link:arriving() then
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
  local how
  if run.exit_signal and run.exit_signal ~= 0 then
    how = "killed by signal " .. run.exit_signal
  elseif run.exit_code then
    how = "exit " .. run.exit_code
    if M.meanings[run.exit_code] then how = how .. " (" .. M.meanings[run.exit_code] .. ")" end
  else
    how = run.link_end or "not started"
  end
  local line = "Korvo ended: " .. how
  if run.interrupted then line = line .. "; interrupted" end
  if run.messages.last_failure then
    line = line .. " - " .. require("korvo.text").with_meaning(run.messages.last_failure)
  end
  return line
end

return M
