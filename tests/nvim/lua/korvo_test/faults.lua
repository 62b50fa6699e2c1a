-- Fault cases of the Neovim host, each followed by a sound run in the same
-- Neovim: Korvo killed mid-run, a broken frame, ^C in the walk. Each must
-- end quickly with a clear line, leave no run active and no result file.
-- Then :KorvoAgain, which must need no one to type.
local uv = require("korvo.uv")
local run_mod = require("korvo.run")
local ui = require("korvo.ui")
local M = {}

local failures = {}
local function check(ok, what)
  if not ok then failures[#failures + 1] = what end
end

local function env(tmp, bin)
  return { PATH = bin .. ":/usr/bin:/bin", TMP = tmp, LC_ALL = "C.UTF-8" }
end

-- Types the given answers and keys as the scenario driver does.
local function typing(answers, keys)
  ui.driver = {
    before_prompt = function()
      local t = table.remove(answers, 1)
      if t == nil then return false end
      vim.api.nvim_feedkeys(t .. "\r", "nt", false)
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

local function sound_run(tmp, bin, what)
  typing({ "alpha", "a.c" }, { "\27" })
  local r = run_mod.run({ options = "t", korvo = bin .. "/korvo", env = env(tmp, bin), cwd = tmp, timeout_ms = 20000 })
  check(r.exit_code == 0, what .. ": the next run ended with " .. run_mod.end_line(r))
  check(r.marked == 1, what .. ": the next run marked " .. r.marked .. " lines")
end

function M.main(bin)
  local tmp = assert(uv.fs_mkdtemp("/tmp/korvo-faults.XXXXXX"))
  vim.fn.chdir(tmp)
  local f = io.open(tmp .. "/a.c", "w"); f:write("int alpha;\n"); f:close()

  -- Korvo killed in the middle of a run: at its first prompt.
  typing({ "alpha", "a.c" }, {})
  local started = uv.now()
  local r = run_mod.run({
    options = "t", korvo = bin .. "/korvo", env = env(tmp, bin), cwd = tmp, timeout_ms = 20000,
    on_request = function(run, req)
      if require("korvo.services").name(req) == "YMSVC_SGetS" and run.pid then uv.kill(run.pid, "sigkill") end
    end,
  })
  check(uv.now() - started < 10000, "killed: the run took " .. (uv.now() - started) .. " ms")
  check(r.exit_signal == 9, "killed: " .. run_mod.end_line(r))
  check(run_mod.active == nil, "killed: a run is still active")
  sound_run(tmp, bin, "killed")

  -- A broken frame: the child writes no request frame at all.
  local fake = tmp .. "/broken-korvo"
  f = io.open(fake, "w")
  f:write("#!/bin/sh\nprintf 'XQ\\001\\000garbage-garbage-garbage-garbage' >&3\nread x <&3\nexit 0\n")
  f:close()
  uv.fs_chmod(fake, 493)
  started = uv.now()
  r = run_mod.run({ korvo = fake, env = env(tmp, bin), cwd = tmp, timeout_ms = 20000 })
  check(uv.now() - started < 10000, "broken frame: the run took " .. (uv.now() - started) .. " ms")
  check((r.link_end or ""):match("wrong magic") ~= nil, "broken frame: " .. tostring(r.link_end))
  sound_run(tmp, bin, "broken frame")

  -- ^C in the walk ends the run; Korvo removes its result file.
  typing({ "alpha", "a.c" }, { "\3" })
  r = run_mod.run({ options = "t", korvo = bin .. "/korvo", env = env(tmp, bin), cwd = tmp, timeout_ms = 20000 })
  check(r.interrupted, "^C: the run was not interrupted: " .. run_mod.end_line(r))
  check(run_mod.end_line(r) == "Korvo: interrupted", "^C: the run ended with " .. run_mod.end_line(r))
  check(uv.fs_stat(tmp .. "/_KORVO_.TMP") == nil, "^C: the result file is still there")
  sound_run(tmp, bin, "^C")

  -- :KorvoAgain runs the last run with its answers: nobody types this time.
  vim.g.korvo_program = bin .. "/korvo"
  vim.env.TMP = tmp
  vim.env.PATH = bin .. ":" .. vim.env.PATH
  typing({ "alpha", "a.c" }, { "\27" })
  local first = require("korvo").korvo("t")
  typing({}, { "\27" })
  local again = require("korvo").again()
  check(first and first.marked == 1, "again: the first run marked " .. tostring(first and first.marked))
  check(again and again.marked == 1 and again.exit_code == 0,
    "again: " .. (again and run_mod.end_line(again) or "did not run"))

  -- The region is made with the editor's state saying sleeping (the word
  -- at byte 192), so that Korvo's first request wakes the editor from its
  -- wait for the attach instead of finding it "running" and waiting out
  -- that sleep.
  local link = require("korvo.transport.socket").new()
  local shared = require("korvo.transport.shared")
  if link and shared.available(link) then
    local region = shared.new(link)
    check(region ~= nil, "the shared region could not be made")
    if region then
      check(region.words[48] == 0, "the region was made with the editor's state saying running")
      region:close()
    end
  end
  if link then link:close() end

  -- A line marked again, by the same run or after an earlier one, keeps
  -- one mark; lines outside the buffer are counted and left alone.
  local marks = require("korvo.marks")
  local buf = vim.api.nvim_create_buf(true, false)
  vim.api.nvim_buf_set_lines(buf, 0, -1, false, { "a", "b", "c" })
  marks.mark(buf, 2, 1, 3)
  local known = marks.line_set(buf)
  local outside = marks.mark(buf, 1, 3, 3, known) + marks.mark(buf, 2, 3, 3, known)
  check(#vim.api.nvim_buf_get_extmarks(buf, marks.ns, 0, -1, {}) == 3,
    "marks: " .. #vim.api.nvim_buf_get_extmarks(buf, marks.ns, 0, -1, {}) .. " extmarks on 3 lines")
  check(outside == 1, "marks: " .. outside .. " lines outside, expected 1")
  vim.api.nvim_buf_delete(buf, { force = true })

  ui.driver = nil
  vim.fn.delete(tmp, "rf")
  for _, what in ipairs(failures) do io.stderr:write("FAIL " .. what .. "\n") end
  vim.cmd(#failures == 0 and "qall!" or "cquit 1")
end

return M
