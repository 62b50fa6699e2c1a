-- What the Neovim host's own cases share: a scratch directory, files
-- written into it, answers and keys typed as a person types them, checks
-- collected and reported at the end. Each case is a module whose main(bin,
-- transport) runs in one headless Neovim (tests/nvim/host-case.sh).
local uv = require("korvo.uv")
local ui = require("korvo.ui")
local M = {}

M.failures = {}

function M.check(ok, what)
  if not ok then M.failures[#M.failures + 1] = what end
  return ok
end

-- A new scratch directory, made the current one.
function M.scratch(prefix)
  local tmp = assert(uv.fs_mkdtemp("/tmp/" .. prefix .. ".XXXXXX"))
  vim.fn.chdir(tmp)
  return tmp
end

function M.write(path, text)
  vim.fn.mkdir(vim.fn.fnamemodify(path, ":h"), "p")
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end

-- Korvo's environment for a run in dir: the built programs first on PATH,
-- the result file in dir.
function M.env(dir, bin, extra)
  local env = { PATH = bin .. ":/usr/bin:/bin", TMP = dir, LC_ALL = "C.UTF-8" }
  for k, v in pairs(extra or {}) do env[k] = v end
  return env
end

-- Types the answers (false: ESC) at Korvo's prompts and the keys at its
-- key waits; with nothing left to type the link closes, as in a scenario.
function M.typing(answers, keys)
  answers, keys = vim.deepcopy(answers), vim.deepcopy(keys or {})
  ui.driver = {
    before_prompt = function()
      local t = table.remove(answers, 1)
      if t == nil then return false end
      vim.api.nvim_feedkeys(t == false and "\27" or t .. "\r", "nt", false)
      return true
    end,
    before_key = function()
      if vim.fn.getchar(1) ~= 0 then return true end
      local k = table.remove(keys, 1)
      if k == nil then return false end
      vim.api.nvim_feedkeys(k, "nt", false)
      return true
    end,
    word = function() return "" end,
  }
end

-- One run of korvo with the option string, in dir, typing what is given.
function M.run(opts)
  M.typing(opts.answers or {}, opts.keys)
  local r = require("korvo.run").run({
    options = opts.options, korvo = opts.bin .. "/korvo", env = M.env(opts.dir, opts.bin, opts.env),
    cwd = opts.dir, transport = opts.transport, timeout_ms = 60000, on_request = opts.on_request,
  })
  ui.driver = nil
  return r
end

-- The buffer of a file, by its path relative to the current directory.
function M.buffer(name)
  local b = vim.fn.bufnr(vim.fn.fnamemodify(name, ":p"))
  return b > 0 and b or nil
end

-- Reports the failures and ends this Neovim with the case's status.
function M.finish(dir)
  if dir then vim.fn.delete(dir, "rf") end
  for _, what in ipairs(M.failures) do io.stderr:write("FAIL " .. what .. "\n") end
  vim.cmd(#M.failures == 0 and "qall!" or "cquit 1")
end

return M
