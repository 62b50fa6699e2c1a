-- The places of the result file's lines, for the quickfix list: for each
-- line the line number it names and the text that follows it, read once
-- while the file is there (Korvo deletes it at the end of the run). Lines
-- are split as korvo.result splits them into a buffer: at LF, a CR before
-- an LF dropped, every other byte kept.
--
-- A pass of 100,000 hits reads 100,000 lines of the search form, so those
-- are taken apart byte by byte where LuaJIT's FFI is there, and only the
-- text of each becomes a string; a line of any other form is made whole
-- and given to the general parser (korvo.place).
local place = require("korvo.place")
local result = require("korvo.result")
local uv = require("korvo.uv")
local M = {}

local ok_ffi, ffi = pcall(require, "ffi")
local bytes_of = (ok_ffi and jit) and ffi.typeof("const uint8_t *") or nil

-- The line number a result line names and the text its place gives: what
-- follows the line number, without the separator ("report.c 17: text"
-- gives "text", "main.c(12) : error C2065: ..." gives "error C2065:
-- ..."); nil when it names none.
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

local SPACE, TAB, COLON, ZERO, NINE, LF, CR = 32, 9, 58, 48, 57, 10, 13

-- The search form (as M.split's pattern) of the bytes from..stop-1 at p:
-- the line number and the text, or nil when the line is of another form.
-- Digits past what a double holds exactly are read as tonumber reads them.
local function search_form(p, from, stop)
  local i = from
  while i < stop and p[i] ~= SPACE and p[i] ~= TAB do i = i + 1 end
  if i == from or i == stop then return nil end
  while i < stop and (p[i] == SPACE or p[i] == TAB) do i = i + 1 end
  local digits, n = i, 0
  while i < stop and p[i] >= ZERO and p[i] <= NINE do
    n = n * 10 + (p[i] - ZERO)
    i = i + 1
  end
  if i == digits or i == stop or p[i] ~= COLON then return nil end
  if i - digits > 15 then n = tonumber(ffi.string(p + digits, i - digits)) end
  i = i + 1
  if i < stop and (p[i] == SPACE or p[i] == TAB) then i = i + 1 end
  return n, ffi.string(p + i, stop - i)
end

-- Adds the place of one whole line (a string) to places.
local function add_split(places, line)
  local k = places.n + 1
  places.n = k
  local n, t = M.split(line)
  places.numbers[k], places.texts[k] = n or false, t or false
end

-- Adds one line (from..stop-1 at p, which points into s) to places.
local function add_line(places, p, s, from, stop)
  local n, t = search_form(p, from, stop)
  if not n then return add_split(places, s:sub(from + 1, stop)) end
  local k = places.n + 1
  places.n = k
  places.numbers[k], places.texts[k] = n, t
end

-- The lines of the data string s from 0-based offset at on handed to
-- add_line; returns where the unfinished last line starts (0-based), #s
-- when there is none.
local function add_lines(places, s, at)
  local p = bytes_of(s)
  while true do
    local nl = s:find("\n", at + 1, true)
    if not nl then return at end
    local stop = nl - 1
    if stop > at and p[stop - 1] == CR then stop = stop - 1 end
    add_line(places, p, s, at, stop)
    at = nl
  end
end

-- Without the FFI: each line whole, through M.split.
local function add_lines_plain(places, s, at)
  while true do
    local nl = s:find("\n", at + 1, true)
    if not nl then return at end
    local line = s:sub(at + 1, nl - 1)
    if line:byte(-1) == CR then line = line:sub(1, -2) end
    add_split(places, line)
    at = nl
  end
end

-- Reads the open file fd in chunks of result.chunk; true, or nil when a
-- read failed. The pieces of a line cut by chunk ends wait for its end.
local function read_into(places, fd)
  local each = bytes_of and add_lines or add_lines_plain
  local pieces = {}
  while true do
    local data = uv.fs_read(fd, result.chunk, -1)
    if data == nil then return nil end
    if data == "" then break end
    local nl = data:find("\n", 1, true)
    if not nl then
      pieces[#pieces + 1] = data
    else
      local at = 0
      if #pieces > 0 then
        pieces[#pieces + 1] = data:sub(1, nl - 1)
        local line = table.concat(pieces)
        pieces = {}
        if line:byte(-1) == CR then line = line:sub(1, -2) end
        add_split(places, line)
        at = nl
      end
      at = each(places, data, at)
      if at < #data then pieces[1] = data:sub(at + 1) end
    end
  end
  -- A last line without its LF keeps a CR it ends with, as in a buffer.
  if #pieces > 0 then add_split(places, table.concat(pieces)) end
  return true
end

-- The places of the result file at path (opened as korvo.result opens
-- it): { n, numbers = {...}, texts = {...} }, where numbers[k] is the line
-- number line k names and texts[k] its text, both false for a line that
-- names none; nil when the file is refused or cannot be read.
function M.read(path)
  local fd = result.open(path)
  if not fd then return nil end
  local places = { n = 0, numbers = {}, texts = {} }
  local ok, read = pcall(read_into, places, fd)
  uv.fs_close(fd)
  if not ok or not read then return nil end
  return places
end

return M
