-- The hits a run marked, kept for the quickfix list: each marked line's
-- buffer and line in the order the marking pass went, which is the order
-- of the result file. Two flat arrays, so that a pass of 100,000 hits adds
-- two numbers per hit; the list is made once, at the end.
local api = vim.api
local result_texts = require("korvo.result_texts")
local column = require("korvo.walk").column
local M = {}

function M.new()
  return { n = 0, bufs = {}, lines = {}, files = 0, seen = {}, places = nil }
end

-- A marked line. The result file is read on the first, while it is sure to
-- be there and complete (Korvo deletes it at the end of the run).
function M.add(self, buf, line, result_path)
  local n = self.n + 1
  self.n = n
  self.bufs[n], self.lines[n] = buf, line
  if not self.seen[buf] then
    self.seen[buf] = true
    self.files = self.files + 1
  end
  if n == 1 and result_path then self.places = result_texts.read(result_path) end
end

-- How far ahead of the last matched result line the line of a hit is
-- looked for: lines of no hit (a compiler's notes) stand between hits.
M.look_ahead = 200

local none = { n = 0, numbers = {}, texts = {} }

-- The quickfix entries: one per hit, with the text its result line gives,
-- or the marked line itself when no result line is found for it. With the
-- searched word, the column of the word in that text: a search's text is
-- the hit's line as the tool read it.
function M.entries(self, word)
  local places = self.places or none
  local numbers, texts, count = places.numbers, places.texts, places.n
  local items, at = {}, 1
  local find, min = string.find, math.min
  for i = 1, self.n do
    local buf, line = self.bufs[i], self.lines[i]
    local t
    for k = at, min(count, at + M.look_ahead) do
      local n = numbers[k]
      -- Korvo counts lines in 16 bits: line 65537 is marked as line 1.
      if n and (n - line) % 65536 == 0 then
        t, at = texts[k], k + 1
        break
      end
    end
    if not t and api.nvim_buf_is_valid(buf) then
      t = api.nvim_buf_get_lines(buf, line - 1, line, false)[1] or ""
    end
    t = t or ""
    -- A NUL would make the text a Blob to setqflist(): shown as Neovim
    -- shows it in a buffer.
    if find(t, "\0", 1, true) then t = t:gsub("%z", "^@") end
    items[i] = { bufnr = buf, lnum = line, col = column(t, word), text = t }
  end
  self.places = nil
  return items
end

-- A new quickfix list of the hits, after the others (so :colder goes back
-- to the one before), titled with what was run. None for a run without hits.
function M.to_quickfix(self, title, word)
  if self.n == 0 then return false end
  vim.fn.setqflist({}, " ", { title = title, items = M.entries(self, word) })
  return true
end

return M
