-- What the fault cases of the Neovim host share: a record of failures,
-- files in a scratch directory, the scripted typing of a person, one real
-- run of korvo through the plugin, and the notices the plugin gave.
local api = vim.api
local uv = require("korvo.uv")
local ui = require("korvo.ui")
local M = {}

M.failures = {}
function M.check(ok, what)
  if not ok then M.failures[#M.failures + 1] = what end
  return ok
end

-- Ends this Neovim: 0 when every check held, else 1 with each failure on
-- standard error.
function M.finish()
  ui.driver = nil
  for _, what in ipairs(M.failures) do io.stderr:write("FAIL " .. what .. "\n") end
  vim.cmd(#M.failures == 0 and "qall!" or "cquit 1")
end

function M.write(path, bytes)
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

function M.env(tmp, bin, extra)
  local e = { PATH = bin .. ":/usr/bin:/bin", TMP = tmp, LC_ALL = "C.UTF-8" }
  for k, v in pairs(extra or {}) do e[k] = v end
  return e
end

-- Types the given prompt answers and keys as the scenario driver does;
-- choose, when given, answers questions.
function M.typing(answers, keys, choose)
  ui.driver = {
    before_prompt = function()
      local t = table.remove(answers, 1)
      if t == nil then return false end
      api.nvim_feedkeys(t .. "\r", "nt", false)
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

-- One run of the real korvo in tmp: opts as korvo.run takes them, with
-- answers and keys to type. Returns the run and the milliseconds it took.
function M.run(tmp, bin, opts)
  M.typing(opts.answers or {}, opts.keys or {}, opts.choose)
  local started = uv.now()
  local r = require("korvo.run").run({
    options = opts.options or "", korvo = opts.korvo or (bin .. "/korvo"), env = M.env(tmp, bin, opts.env),
    cwd = tmp, timeout_ms = 20000, on_request = opts.on_request,
  })
  ui.driver = nil
  return r, uv.now() - started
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

-- Wipes every buffer but a fresh empty one, for the next case.
function M.clean_slate()
  local keep = api.nvim_create_buf(true, false)
  api.nvim_win_set_buf(0, keep)
  for _, buf in ipairs(api.nvim_list_bufs()) do
    if buf ~= keep then pcall(api.nvim_buf_delete, buf, { force = true }) end
  end
end

return M
