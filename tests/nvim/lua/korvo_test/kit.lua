-- What the Neovim host's own cases share: checks collected and reported at
-- the end, a scratch directory and files written into it, answers and keys
-- typed as a person types them, real runs of korvo through the plugin, and
-- the notices the plugin gave. Each case is a module whose main(bin, ...)
-- runs in one headless Neovim (tests/nvim/host-case.sh).
local api = vim.api
local uv = require("korvo.uv")
local ui = require("korvo.ui")
local M = {}

-- The source tree: five levels above tests/nvim/lua/korvo_test/kit.lua.
M.root = vim.fn.fnamemodify(debug.getinfo(1, "S").source:sub(2), ":p:h:h:h:h:h")

M.failures = {}
function M.check(ok, what)
  if not ok then M.failures[#M.failures + 1] = what end
  return ok
end

-- Runs each case with the arguments given; one that fails to run is a
-- failure of its own, and the next case still runs.
function M.each(cases, ...)
  for _, case in ipairs(cases) do
    local ok, err = pcall(case, ...)
    M.check(ok, "a case failed to run: " .. tostring(err))
  end
end

-- Ends this Neovim, the scratch directory dir (when given) removed: 0 when
-- every check held, else 1 with each failure on standard error.
function M.finish(dir)
  ui.driver = nil
  if dir then vim.fn.delete(dir, "rf") end
  for _, what in ipairs(M.failures) do io.stderr:write("FAIL " .. what .. "\n") end
  vim.cmd(#M.failures == 0 and "qall!" or "cquit 1")
end

-- A new scratch directory, made the current one.
function M.scratch(prefix)
  local tmp = assert(uv.fs_mkdtemp("/tmp/" .. prefix .. ".XXXXXX"))
  vim.fn.chdir(tmp)
  return tmp
end

-- The bytes into the file at path, its directory made when it is missing.
function M.write(path, bytes)
  vim.fn.mkdir(vim.fn.fnamemodify(path, ":h"), "p")
  local f = assert(io.open(path, "wb"))
  f:write(bytes)
  f:close()
end

function M.read(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  return s
end

-- An executable script at path.
function M.script(path, text)
  M.write(path, "#!/bin/sh\n" .. text)
  uv.fs_chmod(path, 493)
end

-- Korvo's environment for a run in dir: the built programs first on PATH,
-- the result file in dir.
function M.env(dir, bin, extra)
  local e = { PATH = bin .. ":/usr/bin:/bin", TMP = dir, LC_ALL = "C.UTF-8" }
  for k, v in pairs(extra or {}) do e[k] = v end
  return e
end

-- Types the answers (false: ESC) at Korvo's prompts and the keys at its
-- key waits; with nothing left to type the link closes, as in a scenario.
-- choose, when given, answers the plugin's questions.
function M.typing(answers, keys, choose)
  answers, keys = vim.deepcopy(answers or {}), vim.deepcopy(keys or {})
  ui.driver = {
    before_prompt = function()
      local t = table.remove(answers, 1)
      if t == nil then return false end
      api.nvim_feedkeys(t == false and "\27" or t .. "\r", "nt", false)
      return true
    end,
    before_key = function()
      if vim.fn.getchar(1) ~= 0 then return true end
      local k = table.remove(keys, 1)
      if k == nil then return false end
      api.nvim_feedkeys(k, "nt", false)
      return true
    end,
    word = function() return "" end,
    choose = choose,
  }
end

-- One run in opts.dir of opts.korvo (the built korvo of opts.bin unless
-- given), typing opts.answers and opts.keys; the other opts as korvo.run
-- takes them. Returns the run and the milliseconds it took.
function M.run(opts)
  M.typing(opts.answers, opts.keys, opts.choose)
  local started = uv.now()
  local r = require("korvo.run").run({
    options = opts.options or "", korvo = opts.korvo or (opts.bin .. "/korvo"),
    env = M.env(opts.dir, opts.bin, opts.env), cwd = opts.dir, transport = opts.transport,
    timeout_ms = opts.timeout_ms or 20000, on_request = opts.on_request,
  })
  ui.driver = nil
  return r, uv.now() - started
end

-- A search for alpha in a.c (which must hold it once) after a fault: the
-- same Neovim still runs korvo as if nothing had happened. With option t
-- the walk is ended by ESC.
function M.sound_run(dir, bin, what, options)
  local r = M.run({ dir = dir, bin = bin, options = options, answers = { "alpha", "a.c" }, keys = { "\27" } })
  local run_mod = require("korvo.run")
  M.check(r.exit_code == 0, what .. ": the next run ended with " .. run_mod.end_line(r))
  M.check(r.marked == 1, what .. ": the next run marked " .. r.marked .. " lines")
end

-- The notices given while f runs, as { text, level } each.
function M.notices(f)
  local seen, notify = {}, vim.notify
  vim.notify = function(text, level) seen[#seen + 1] = { text, level } end
  local ok, err = pcall(f)
  vim.notify = notify
  if not ok then error(err, 0) end
  return seen
end

function M.any(notices, pattern)
  for _, n in ipairs(notices) do
    if n[1]:find(pattern) then return true end
  end
  return false
end

-- A buffer of the file at path, loaded, its lines replaced by lines
-- (changed unless they are nil).
function M.buffer(path, lines)
  local buf = vim.fn.bufadd(path)
  vim.fn.bufload(buf)
  vim.bo[buf].buflisted = true
  if lines then api.nvim_buf_set_lines(buf, 0, -1, false, lines) end
  return buf
end

-- The buffer there is of a file, by its path relative to the current
-- directory; nil when there is none.
function M.buffer_of(name)
  local b = vim.fn.bufnr(vim.fn.fnamemodify(name, ":p"))
  return b > 0 and b or nil
end

-- Wipes every buffer but a fresh empty one, for the next case.
function M.clean_slate()
  local keep = api.nvim_create_buf(true, false)
  api.nvim_win_set_buf(0, keep)
  for _, buf in ipairs(api.nvim_list_bufs()) do
    if buf ~= keep then pcall(api.nvim_buf_delete, buf, { force = true }) end
  end
end

return M
