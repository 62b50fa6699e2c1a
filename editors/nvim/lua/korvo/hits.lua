-- The hits a run marked, kept for the quickfix list: each marked line's
-- buffer and line in the order the marking pass went, which is the order
-- of the result file. Two flat arrays, so that a pass of 100,000 hits adds
-- two numbers per hit; the list is made once, at the end.
local api = vim.api
local place = require("korvo.place")
local M = {}

function M.new()
  return { n = 0, bufs = {}, lines = {}, files = 0, seen = {}, result_lines = nil }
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
  if n == 1 and result_path then self.result_lines = M.read_lines(result_path) end
end

-- The lines of the result file, or {}: it lies in a directory others may
-- write to, and is read as korvo.result reads it (opened once, no link
-- followed, never waiting on a FIFO).
function M.read_lines(path)
  return require("korvo.result").read_lines(path) or {}
end

-- The text a result line gives for its place: what follows the line
-- number, without the separator ("report.c 17: text" gives "text",
-- "main.c(12) : error C2065: ..." gives "error C2065: ..."), and the line
-- number it names, or nil when it names none.
function M.split(result_line)
  -- The search form, by far the most common, without the general parser.
  local n, rest = result_line:match("^[^ \t]+[ \t]+(%d+):[ \t]?(.*)$")
  if n then return tonumber(n), rest end
  -- The colon form (main.c:16:text) of a line-numbering tool: the text is
  -- the hit's line as it was printed, its leading blanks and all.
  n, rest = result_line:match("^[^ \t]-:(%d+):(.*)$")
  if n then return tonumber(n), rest end
  local name, line, after = place.parse(result_line)
  if not name then return nil end
  return line, (after or ""):gsub("^[,%d]*%)?[ \t:]*", "")
end

-- How far ahead of the last matched result line the line of a hit is
-- looked for: lines of no hit (a compiler's notes) stand between hits.
M.look_ahead = 200

-- The quickfix entries: one per hit, with the text its result line gives,
-- or the marked line itself when no result line is found for it. With the
-- searched word, the column of the word in that text: a search's text is
-- the hit's line as the tool read it.
function M.entries(self, word)
  local items, rl, at = {}, self.result_lines or {}, 1
  local find, lower = string.find, string.lower
  local word_lower = word and lower(word)
  for i = 1, self.n do
    local buf, line = self.bufs[i], self.lines[i]
    local t
    for k = at, math.min(#rl, at + M.look_ahead) do
      local n, rest = M.split(rl[k])
      -- Korvo counts lines in 16 bits: line 65537 is marked as line 1.
      if n and (n - line) % 65536 == 0 then
        t, at = rest, k + 1
        break
      end
    end
    if not t and api.nvim_buf_is_valid(buf) then
      t = api.nvim_buf_get_lines(buf, line - 1, line, false)[1] or ""
    end
    -- A NUL would make the text a Blob to setqflist(): shown as Neovim
    -- shows it in a buffer.
    t = t or ""
    local col = word and (find(t, word, 1, true) or find(lower(t), word_lower, 1, true)) or nil
    items[i] = { bufnr = buf, lnum = line, col = col, text = (t:gsub("%z", "^@")) }
  end
  self.result_lines = nil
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
