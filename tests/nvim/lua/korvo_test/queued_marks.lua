-- The marks a pass queues while Korvo works: each marked line gets one
-- mark, and all of them are there before anything could see them. Served
-- from a scripted link whose next request is always there already, so
-- that the queue is never emptied between requests: a file opened between
-- two hits of the same file (its open drops the run's set of marked
-- lines, read again from the buffer's marks) must not mark a line twice.
-- Then a real run, with the walk's first key wait looking at the marks.
local api = vim.api
local kit = require("korvo_test.kit")
local marks = require("korvo.marks")
local run_mod = require("korvo.run")
local check = kit.check
local M = {}

-- The marks of buf, counted one by one (korvo.marks.lines would fold two
-- marks of one line into one).
local function mark_count(buf)
  return #api.nvim_buf_get_extmarks(buf, marks.ns, 0, -1, {})
end

local function word(v) return string.char(v % 256, math.floor(v / 256) % 256) end

-- A request frame: registers by name, and a NUL-ended text at 8000:0000.
local function request(regs, text)
  local order = { "AX", "BX", "CX", "DX", "SI", "DI", "carry", "ES", "CS", "SS", "DS" }
  local parts = { "KQ", word(1) }
  for _, r in ipairs(order) do parts[#parts + 1] = word(regs[r] or 0) end
  parts[#parts + 1] = word(text and 1 or 0) .. word(0)
  if text then parts[#parts + 1] = word(0x8000) .. word(0) .. word(#text + 1) .. text .. "\0" end
  return table.concat(parts)
end
local function open(name) return request({ BX = 0x2004, CX = 0, ES = 0x8000, DX = 0 }, name) end
local function mark(line) return request({ BX = 0x0504, DX = line, CX = 1 }) end

-- A link that hands out the frames in turn, each one there at once.
local function scripted(frames)
  local i = 0
  return {
    take = function() i = i + 1; return frames[i] end,
    send_answer = function() return true end,
    is_closed = function() return i > #frames end,
    fault_text = function() return nil end,
    arriving = function() return false end,
    wait = function() return true end,
  }
end

local function scripted_case(tmp)
  vim.cmd("silent! %bwipeout!")
  vim.cmd("edit " .. tmp .. "/a.c")
  local a = api.nvim_get_current_buf()
  marks.configure()
  local run = { slots = require("korvo.slots").new(api.nvim_get_current_win(), tmp), queued = marks.queue(),
    messages = require("korvo.messages").new(), marked = 0, requests = 0 }
  run_mod.serve(run, scripted({ mark(1), mark(3), open("b.c"), mark(1), open("a.c"), mark(1), mark(3), mark(2) }), {})
  marks.place(run.queued)
  local b = vim.fn.bufnr(tmp .. "/b.c")
  check(mark_count(a) == 3, "scripted: a.c holds " .. mark_count(a) .. " marks")
  check(b > 0 and mark_count(b) == 1, "scripted: b.c holds " .. (b > 0 and mark_count(b) or "no buffer and no") .. " marks")
end

local function real_case(tmp, bin, transport)
  vim.cmd("silent! %bwipeout!")
  vim.cmd("edit " .. tmp .. "/a.c")
  local a = api.nvim_get_current_buf()
  kit.write(tmp .. "/tool.out", "a.c 1: one\na.c 3: three\nb.c 1: four\na.c 1: one\na.c 2: two\n")
  local at_key
  local r = kit.run({
    dir = tmp, bin = bin, transport = transport, options = "t", answers = { "x", "*.c" }, keys = { "\27" },
    env = { KORVO = "tool", TOOL_OUT = tmp .. "/tool.out", PATH = tmp .. ":" .. bin .. ":/usr/bin:/bin" },
    on_request = function(_, req)
      if not at_key and require("korvo.services").name(req) == "YMSVC_Yumo" then at_key = mark_count(a) end
    end,
  })
  check(r.exit_code == 0, "real: the run ended with " .. run_mod.end_line(r))
  check(at_key == 3, "real: at the first key wait a.c held " .. tostring(at_key) .. " marks")
  check(mark_count(a) == 3, "real: a.c holds " .. mark_count(a) .. " marks")
end

function M.main(bin, transport)
  local tmp = kit.scratch("korvo-queued-marks")
  kit.write(tmp .. "/a.c", "one\ntwo\nthree\n")
  kit.write(tmp .. "/b.c", "four\n")
  kit.script(tmp .. "/tool", "cat \"$TOOL_OUT\"\n")
  kit.each({ function() scripted_case(tmp) end, function() real_case(tmp, bin, transport) end })
  kit.finish(tmp)
end

return M
