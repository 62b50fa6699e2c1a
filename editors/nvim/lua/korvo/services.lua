-- The presence query and the thirteen services, answered with Neovim's own
-- parts (docs/standin.md "The services"). Each handler takes the run and
-- the decoded request and returns the answer registers, the answer blocks
-- and a note of what the editor did (for transcripts). The answer's
-- registers are the request's own table, changed where the service
-- answers: a request is decoded afresh for each frame, so nothing else
-- reads that table once it is answered.
local api = vim.api
local frame = require("korvo.frame")
local slots = require("korvo.slots")
local marks = require("korvo.marks")
local messages = require("korvo.messages")
local keys = require("korvo.keys")
local place = require("korvo.place")
local text = require("korvo.text")
local ui = require("korvo.ui")
local save = require("korvo.save")
local result = require("korvo.result")
local hits = require("korvo.hits")
local M = {}

-- The marks a run has queued (korvo.marks), placed now: before a request
-- that could see them or change a buffer.
local function place_queued(run)
  if run.queued then marks.place(run.queued) end
end
M.place_queued = place_queued

-- The block list of an answer that carries none (frame.none is never
-- written to, so every such answer shares it).
local none = frame.none
local floor = math.floor
local byte = string.byte
local function lo(v) return v % 256 end
local function hi(v) return floor(v / 256) % 256 end
local function signed(v) return v >= 32768 and v - 65536 or v end

-- Where the editor hands out the names of slots: slot i at 2000h + 40h*i,
-- offset 0, 1 KiB each (a longer name is cut: slots.name_room); the empty
-- text at 3000:0000. Outside the transfer segment, as the link asks.
M.name_segment, M.empty_segment = 0x2000, 0x3000

-- A text written into the output window at ES:DX, cut to the window with
-- its NUL; nil when the request holds no window there.
local function write_text(req, s)
  local room = frame.window_at(req, req.regs.ES, req.regs.DX)
  if not room then return nil end
  s = text.cut(s, room - 1)
  return { req.regs.ES, req.regs.DX, s .. "\0" }, s
end

local function presence(_, req)
  local r = req.regs
  r.AX = 0x594D
  r.BX = 1 + 30 * 256
  return r, none
end

-- Slot numbers by letter code, from 1; 'Z' (90) stands for the current file.
local slot_of_letter = {}
for i = 1, #slots.letters do slot_of_letter[slots.letters:byte(i)] = i end

local function finfo(run, req)
  local r = req.regs
  local letter = lo(req.regs.DX)
  local s = run.slots
  local buf, slot
  if letter == 90 then
    buf = s.current
    slot = buf and slots.index(s, buf)
  else
    local i = slot_of_letter[letter]
    if i and s.list[i] then buf, slot = s.list[i], i - 1 end
  end
  r.DX = #s.list
  if buf and slot then
    r.ES, r.BX = M.name_segment + 0x40 * slot, 0
    r.CX = slot + (slots.changed(s, buf) and 256 or 0)
    return r, slots.name_blocks(s, buf, r.ES)
  end
  r.ES, r.BX, r.CX = M.empty_segment, 0, 0xFF
  return r, { { r.ES, 0, "\0" } }, "no file there: empty name"
end

local function screen(run, req)
  if hi(req.regs.BX) == 1 then
    messages.screen_back(run.messages)
  end
  return req.regs, none
end

-- A pause of one tick (after every progress line) is not slept: it would
-- cost 550 s at 10,000 hits. A longer one (30 ticks after a notice such as
-- "no more tag information") holds the notice on the screen until its time
-- is up or a key is typed, which it leaves for what comes next. Without a
-- screen nothing is held.
local function key_typed() return vim.fn.getchar(1) ~= 0 end

local function pause(run, req)
  local ticks = req.regs.DX
  if ticks >= 2 and #api.nvim_list_uis() > 0 then
    place_queued(run)
    messages.flush(run.messages)
    vim.wait(math.floor(ticks * 1000 / 18.2), key_typed, 10)
  end
  return req.regs, none
end

local function mark(run, req)
  local buf = run.slots.current
  if not buf then return req.regs, none, "no current file" end
  -- The buffer's marked lines and its line count, kept while nothing but
  -- the pass's own marks can change them (until the next command or an
  -- open that reads a file).
  local s = run.slots
  local known, last = s.marked_lines[buf], s.line_counts[buf]
  if not known then
    place_queued(run)
    known, last = marks.line_set(buf), slots.line_count(buf)
    s.marked_lines[buf], s.line_counts[buf] = known, last
  end
  local outside = marks.mark(buf, signed(req.regs.DX), signed(req.regs.CX), last, known, run.queued)
  if outside == 0 and run.hits then hits.add(run.hits, buf, signed(req.regs.DX), run.result_path) end
  run.marked = run.marked + signed(req.regs.CX) - outside
  return req.regs, none, outside > 0 and "line outside the file: left alone" or nil
end

local function le_word(s, i) return s:byte(i) + s:byte(i + 1) * 256 end

local function sgets(run, req)
  local block = frame.bytes_at(req, req.regs.ES, req.regs.DX, 14)
  local r = req.regs
  r.DX = 0xFFFF
  if not block then return r, none, "no request block" end
  local prompt = frame.text_at(req, le_word(block, 3), le_word(block, 1))
  local dseg, doff, capacity = le_word(block, 7), le_word(block, 5), le_word(block, 9)
  local room = frame.window_at(req, dseg, doff)
  if not room then return r, none, "no destination window" end
  room = math.min(room, capacity)
  messages.flush(run.messages)
  -- A run again (:KorvoAgain) takes the answers of the last one, a cancel
  -- included; the prompt is asked only when they are used up.
  local typed = table.remove(run.replay, 1)
  if typed == nil then
    typed = ui.prompt(text.shown(prompt), run)
    if typed == false then return nil, nil, "no answer to type: link closed" end
  end
  run.answers[#run.answers + 1] = typed or false
  if typed == false then typed = nil end
  if typed == nil then return r, {} end
  local fitted = text.cut(typed, math.max(room - 1, 0))
  r.DX = (#fitted < #typed) and 1 or 0
  return r, { { dseg, doff, fitted .. "\0" } }
end

local function macro(run, req)
  local cmd = frame.text_at(req, req.regs.ES, req.regs.DX)
  local note = M.command(run, cmd)
  -- Cancelled at the question before saving: the run ends as ^C ends it.
  if run.interrupted then return nil, nil, note end
  return req.regs, none, note
end

local function word(run, req)
  local w = ui.word(run.slots.win)
  run.cursor_word = w
  local block = write_text(req, w or "")
  return req.regs, block and { block } or none
end

local function msg(run, req)
  local p, len = frame.text_span(req, req.regs.ES, req.regs.DX)
  if p then
    messages.show_bytes(run.messages, p, len, req.regs.CX)
  else
    messages.show(run.messages, frame.text_at(req, req.regs.ES, req.regs.DX), req.regs.CX)
  end
  return req.regs, none
end

local function yumo(run, req)
  local r = req.regs
  local list = keys.parse(frame.text_at(req, req.regs.ES, req.regs.DX))
  if #list == 0 then r.BX = 0; return r, {} end
  messages.flush(run.messages)
  local n = ui.key(list, function(key) run.passed_over[#run.passed_over + 1] = key end,
    function() require("korvo.walk").show(run) end)
  if n == false then return nil, nil, "no key to press: link closed" end
  if n == nil then run.interrupted = true; return nil, nil, "interrupted" end
  r.BX = n
  return r, none, "key " .. list[n].code
end

local function jump(run, req)
  local buf = run.slots.current
  if buf then slots.set_cursor(run.slots, buf, signed(req.regs.DX)) end
  return req.regs, none
end

local function fn16h(_, req)
  ui.bell(math.min(req.regs.CX, 8))
  local r = req.regs
  r.BX, r.DX = 0, 0
  return r, none
end

local function getline(run, req)
  local buf = run.slots.current
  local line = ""
  if buf then
    local n = slots.cursor(run.slots, buf) + signed(req.regs.CX)
    if n >= 1 and n <= slots.line_count(buf) then
      line = api.nvim_buf_get_lines(buf, n - 1, n, false)[1]
    end
  end
  local block = write_text(req, line)
  return req.regs, block and { block } or none
end

local function fopen(run, req)
  local r = req.regs
  local name = frame.text_at(req, req.regs.ES, req.regs.DX)
  -- Opening a file open already (as for every hit) makes it current and
  -- no more; a file read or read again runs Neovim's autocommands.
  if lo(req.regs.CX) == 2 or not run.slots.found[name] then place_queued(run) end
  local answer = slots.open(run.slots, name, lo(req.regs.CX))
  -- A file opened or read again may come with its own changed flag, and
  -- one read again (mode 2) has lost its marks.
  if answer == 0 or lo(req.regs.CX) == 2 then slots.forget_buffers(run.slots) end
  r.BX = answer % 65536
  return r, none
end

-- Whether "$M04F" must leave buf open: it holds unsaved changes and is
-- not a result buffer. Korvo sends the close to its result file, and to
-- the current file when an open answered "no free slot": a faulty or
-- hostile program could otherwise throw the person's work away. Said in
-- :messages; Korvo reads the slots again.
function M.keeps(buf)
  if not result.holds_persons_changes(buf) then return false end
  vim.notify("Korvo asked to close " .. api.nvim_buf_get_name(buf) .. ", which has unsaved changes: it stays open",
    vim.log.levels.WARN)
  return true
end

-- The editor command strings of docs/standin.md "Command strings".
function M.command(run, cmd)
  local s = run.slots
  -- "$M16F!x." selects slot x, once a hit: told apart without a pattern,
  -- which LuaJIT would leave to its interpreter.
  local letter = #cmd == 8 and byte(cmd, 8) == 46 and cmd:sub(1, 6) == "$M16F!" and cmd:sub(7, 7)
  if not letter then place_queued(run) end
  -- Selecting a slot changes no buffer; every other command may.
  if not letter and cmd:sub(1, 5) ~= "$M16F" then slots.forget_buffers(s) end
  -- The current file before the selection just made: a close refused
  -- right after it puts that file back, so that the pair does nothing.
  local selected_from = s.selected_from
  s.selected_from = nil
  if cmd == "$M04F" then
    if s.current and M.keeps(s.current) then
      if selected_from and slots.index(s, selected_from) then slots.make_current(s, selected_from) end
      return "kept: unsaved changes"
    end
    local closed = slots.close_current(s)
    return closed and "closed" or "no current file"
  elseif cmd == "$M06F" then
    local note, go_on = save.before_run(run)
    if go_on == false then run.interrupted = true end
    return note
  elseif cmd == "$M11J" then
    if s.current then
      s.prepared[s.current] = true
      marks.prepare(s.current)
    end
    return nil
  elseif cmd == "$M15J" then
    return M.tag_jump(run)
  end
  if letter then
    local i = slot_of_letter[byte(letter)]
    if i and s.list[i] then
      s.selected_from = s.current
      slots.make_current(s, s.list[i])
    end
    return nil
  end
  return "no command"
end

-- "$M15J": the cursor line of the current file read as a place; that file
-- made current (opened when it is not) with its cursor on the line.
function M.tag_jump(run)
  local s = run.slots
  local buf = s.current
  if not buf then return "no current file" end
  local n = slots.cursor(s, buf)
  if n < 1 or n > slots.line_count(buf) then return "the cursor line names no place: no tag jump" end
  local result_text = api.nvim_buf_get_lines(buf, n - 1, n, false)[1]
  local name, line = place.parse(result_text)
  if not name then return "the cursor line names no place: no tag jump" end
  local answer = slots.open(s, name, 0)
  if answer ~= 0 and answer ~= 1 then return "no such file: no tag jump" end
  s.walked = s.current
  slots.set_cursor(s, s.current, line)
  require("korvo.walk").landed(run, s.win, buf, n, result_text)
  return "jumped"
end

local by_function = {
  [1] = { [0x03] = finfo },
  [4] = {
    [0x05] = mark, [0x07] = sgets, [0x08] = macro, [0x09] = word, [0x10] = msg,
    [0x12] = yumo, [0x14] = jump, [0x16] = fn16h, [0x1D] = getline, [0x20] = fopen,
  },
}

-- YMSVC_Mark, YMSVC_Macro, YMSVC_Msg (drawn after the queue is placed:
-- korvo.run), YMSVC_FOpen.
local passes_queue = { [0x05] = true, [0x08] = true, [0x10] = true, [0x20] = true }

M.names = {
  [1] = { [0x03] = "YMSVC_FInfo" },
  [3] = { [0x06] = "YMSVC_Pause" },
  [4] = {
    [0x05] = "YMSVC_Mark", [0x07] = "YMSVC_SGetS", [0x08] = "YMSVC_Macro", [0x09] = "YMSVC_Word",
    [0x10] = "YMSVC_Msg", [0x12] = "YMSVC_Yumo", [0x14] = "YMSVC_Jump", [0x16] = "YMSVC_Fn16h",
    [0x1D] = "YMSVC_GetLine", [0x20] = "YMSVC_FOpen",
  },
}

-- The service name of a request ("presence" for the presence query).
function M.name(req)
  local bx = (req.sent or req.regs).BX
  local bl, bh = lo(bx), hi(bx)
  if bl == 3 then return bh == 6 and "YMSVC_Pause" or "YMSVC_Screen" end
  if bl ~= 1 and bl ~= 4 then return "presence" end
  return M.names[bl][bh] or "unknown"
end

-- Answers one request: registers, blocks, note. nil registers mean that
-- the link is to close without an answer.
function M.serve(run, req)
  local bl, bh = lo(req.regs.BX), hi(req.regs.BX)
  -- The requests of a marking pass see no marks, or place the queued ones
  -- themselves when they might: selecting a slot, opening one, a pause.
  if bl == 4 and not passes_queue[bh] then place_queued(run) end
  if bl == 3 then
    return (bh == 6 and pause or screen)(run, req)
  elseif bl ~= 1 and bl ~= 4 then
    return presence(run, req)
  end
  local handler = by_function[bl][bh]
  if not handler then return req.regs, none, "no such function" end
  return handler(run, req)
end

return M
