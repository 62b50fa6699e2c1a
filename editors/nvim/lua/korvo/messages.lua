-- Korvo's messages in Neovim, on the message line. Failures (kind 0) are
-- shown at once; notices are drawn at most every 100 ms, so that a marking
-- pass of many hits does not pay a redraw for each progress line, and the
-- last one is always drawn before Korvo waits for the person or ends. None
-- of them goes to :messages, which gets one line per run: the end line,
-- which names the last failure first.
local api = vim.api
local text = require("korvo.text")
local uv = require("korvo.uv")
local M = {}

M.notice_interval_ms = 100

local ok_ffi, ffi = pcall(require, "ffi")

-- The last notice shown through M.show_bytes is kept as bytes, in a buffer
-- of the messages' own, until something reads its line: a marking pass
-- shows a progress line a hit, and nearly all of them are never drawn.
-- Reading line then makes the text.
local held_line = {
  __index = function(self, key)
    if key ~= "line" then return nil end
    local s = ffi.string(rawget(self, "held"), rawget(self, "held_len"))
    rawset(self, "line", s)
    return s
  end,
}
-- What pending holds for a notice that is the held line.
local HELD = {}

-- keep: whether every message of the run is kept in log (transcripts);
-- otherwise only their number, so a pass of 100,000 hits holds no list.
-- before_draw, when set, is called before the screen is drawn.
function M.new(keep)
  return setmetatable({ line = "", line_kind = 0, log = keep and {} or nil, count = 0, pending = nil,
    last_drawn = 0, last_failure = nil, before_draw = nil, held = nil, held_room = 0, held_len = 0 }, held_line)
end

-- Milliseconds, read from the clock: the event loop's own time stands
-- still while a run serves requests without letting events in.
local function now_ms()
  return uv.hrtime() / 1e6
end

-- A line cut to room display cells, "..." marking the cut, so that a long
-- one brings no "Press ENTER" in the middle of a run.
function M.fit(line, room)
  if vim.fn.strdisplaywidth(line) <= room then return line end
  local n = math.min(vim.fn.strchars(line), room)
  while n > 0 and vim.fn.strdisplaywidth(vim.fn.strcharpart(line, 0, n) .. "...") > room do n = n - 1 end
  return vim.fn.strcharpart(line, 0, n) .. "..."
end

local function draw(self, u, failure)
  -- Without a screen (nvim --headless) there is nothing to draw on, and
  -- Neovim would write the message to its standard error instead.
  if #api.nvim_list_uis() == 0 then return end
  if self.before_draw then self.before_draw() end
  local shown = M.fit(text.with_meaning(u), math.max(20, vim.v.echospace))
  -- The screen first: a redraw after an echo that :messages does not keep
  -- would clear it.
  vim.cmd("redraw")
  api.nvim_echo({ { shown, failure and "ErrorMsg" or "None" } }, false, {})
end

-- A notice whose text self.line gives: drawn now when the interval has
-- gone by, else left in pending (as what pending holds for it) for the
-- next draw or M.flush.
local function notice(self, pending)
  local now = now_ms()
  if now - self.last_drawn >= M.notice_interval_ms then
    self.pending = nil
    self.last_drawn = now
    draw(self, text.shown(self.line), false)
  else
    self.pending = pending
  end
end

-- Shows a text of Korvo's with its kind. A notice is converted for the
-- screen only when it is drawn: most of a pass's progress lines never are.
function M.show(self, bytes, kind)
  self.line, self.line_kind = bytes, kind
  self.count = self.count + 1
  if self.log then self.log[#self.log + 1] = { bytes, kind } end
  if kind == 0 then
    local u = text.shown(bytes)
    self.pending = nil
    self.last_failure = u
    draw(self, u, true)
    return
  end
  notice(self, bytes)
end

-- Shows a text of Korvo's given as a byte pointer and its length (valid
-- only until this returns), as M.show does. A notice that is not drawn
-- now is only copied.
function M.show_bytes(self, p, len, kind)
  if kind == 0 or self.log or not ok_ffi then return M.show(self, ffi.string(p, len), kind) end
  if len > self.held_room then
    self.held_room = math.max(len, 2 * self.held_room, 256)
    self.held = ffi.new("uint8_t[?]", self.held_room)
  end
  ffi.copy(self.held, p, len)
  self.held_len = len
  self.line, self.line_kind = nil, kind
  self.count = self.count + 1
  notice(self, HELD)
end

-- Draws a notice held back by the interval.
function M.flush(self)
  if self.pending then
    local bytes = self.pending
    if bytes == HELD then bytes = ffi.string(self.held, self.held_len) end
    self.pending = nil
    self.last_drawn = now_ms()
    draw(self, text.shown(bytes), false)
  end
end

-- Screen 1: the screen is the editor's again; a notice leaves the message
-- line, a failure stays. (Neovim's echo area keeps showing it until the next
-- message; no pause is slept.)
function M.screen_back(self)
  if self.line_kind ~= 0 then self.line, self.line_kind = "", 0 end
end

return M
