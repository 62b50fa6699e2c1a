-- Fault cases of the Neovim host, each followed by a sound run in the same
-- Neovim: Korvo killed mid-run, a broken frame, ^C in the walk. Each must
-- end quickly with a clear line, leave no run active and no result file.
-- Then :KorvoAgain, which must need no one to type.
local uv = require("korvo.uv")
local run_mod = require("korvo.run")
local kit = require("korvo_test.kit")
local check = kit.check
local M = {}

function M.main(bin)
  local tmp = kit.scratch("korvo-faults")
  kit.write(tmp .. "/a.c", "int alpha;\n")

  -- Korvo killed in the middle of a run: at its first prompt.
  local r, ms = kit.run({
    dir = tmp, bin = bin, options = "t", answers = { "alpha", "a.c" },
    on_request = function(run, req)
      if require("korvo.services").name(req) == "YMSVC_SGetS" and run.pid then uv.kill(run.pid, "sigkill") end
    end,
  })
  check(ms < 10000, "killed: the run took " .. ms .. " ms")
  check(r.exit_signal == 9, "killed: " .. run_mod.end_line(r))
  check(run_mod.active == nil, "killed: a run is still active")
  kit.sound_run(tmp, bin, "killed", "t")

  -- A broken frame: the child writes no request frame at all.
  local fake = tmp .. "/broken-korvo"
  kit.script(fake, "printf 'XQ\\001\\000garbage-garbage-garbage-garbage' >&3\nread x <&3\nexit 0\n")
  r, ms = kit.run({ dir = tmp, bin = bin, korvo = fake })
  check(ms < 10000, "broken frame: the run took " .. ms .. " ms")
  check((r.link_end or ""):match("wrong magic") ~= nil, "broken frame: " .. tostring(r.link_end))
  kit.sound_run(tmp, bin, "broken frame", "t")

  -- ^C in the walk ends the run; Korvo removes its result file.
  r = kit.run({ dir = tmp, bin = bin, options = "t", answers = { "alpha", "a.c" }, keys = { "\3" } })
  check(r.interrupted, "^C: the run was not interrupted: " .. run_mod.end_line(r))
  check(run_mod.end_line(r) == "Korvo: interrupted", "^C: the run ended with " .. run_mod.end_line(r))
  check(uv.fs_stat(tmp .. "/_KORVO_.TMP") == nil, "^C: the result file is still there")
  kit.sound_run(tmp, bin, "^C", "t")

  -- :KorvoAgain runs the last run with its answers: nobody types this time.
  vim.g.korvo_program = bin .. "/korvo"
  vim.env.TMP = tmp
  vim.env.PATH = bin .. ":" .. vim.env.PATH
  kit.typing({ "alpha", "a.c" }, { "\27" })
  local first = require("korvo").korvo("t")
  kit.typing({}, { "\27" })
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

  kit.finish(tmp)
end

return M
