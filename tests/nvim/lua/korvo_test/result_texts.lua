-- The quickfix texts read from a result file: the search form taken apart
-- byte by byte must give what the general rule (korvo.result_texts.split
-- of each whole line) gives, line ends and chunk ends anywhere, and the
-- result buffer must hold the same lines; the entries built from the
-- texts keep a NUL visible and find the word's column.
local kit = require("korvo_test.kit")
local result = require("korvo.result")
local result_texts = require("korvo.result_texts")
local hits = require("korvo.hits")
local check = kit.check
local M = {}

-- Result files and the (number, text) of each line; false for a line that
-- names no place.
local files = {
  { what = "an empty file", bytes = "", places = {} },
  { what = "the search form, blanks and tabs around the number",
    bytes = "a.c 12: int x;\nb.c\t7:\ty\nsrc/c.c  3:no blank\n",
    places = { { 12, "int x;" }, { 7, "y" }, { 3, "no blank" } } },
  { what = "CR LF line ends; a last line without LF keeps its CR",
    bytes = "a.c 1: one\r\na.c 2: two\r\r\na.c 3: three\r",
    places = { { 1, "one" }, { 2, "two\r" }, { 3, "three\r" } } },
  { what = "a NUL and bytes beyond ASCII in the text",
    bytes = "a.c 4: x\0y\nb.c 5: \xE8\xA1\xA8\n",
    places = { { 4, "x\0y" }, { 5, "\xE8\xA1\xA8" } } },
  { what = "lines of other forms and of none",
    bytes = "main.c(12) : error C2065: x\nstack.c:9:  two blanks\nnothing here\n\n a.c 3: lead\nx.c 5 : late colon\n",
    places = { { 12, "error C2065: x" }, { 9, "  two blanks" }, false, false, { 3, "lead" }, { 5, "late colon" } } },
  { what = "a number longer than a double holds exactly",
    bytes = "a.c 123456789012345678: far\na.c 0: zero\n",
    places = { { 123456789012345678, "far" }, { 0, "zero" } } },
}

local dir

local function read(bytes, chunk)
  local path = dir .. "/_KORVO_.TMP"
  kit.write(path, bytes)
  local saved = result.chunk
  result.chunk = chunk
  local places = result_texts.read(path)
  result.chunk = saved
  return places
end

-- The lines of a file as a buffer holds them: split at LF, a CR before an
-- LF dropped.
local function lines_of(bytes)
  local out, at = {}, 1
  while at <= #bytes do
    local nl = bytes:find("\n", at, true)
    local line = bytes:sub(at, (nl or #bytes + 1) - 1)
    if nl and line:byte(-1) == 13 then line = line:sub(1, -2) end
    out[#out + 1] = line
    at = (nl or #bytes) + 1
  end
  return out
end

-- What the general rule gives for each line of the file.
local function by_rule(bytes)
  local out = {}
  for i, line in ipairs(lines_of(bytes)) do
    local n, t = result_texts.split(line)
    out[i] = n and { n, t } or false
  end
  return out
end

-- The lines of the result buffer made of the file, read in chunks.
local function loaded(bytes, chunk)
  local path = dir .. "/_KORVO_.TMP"
  kit.write(path, bytes)
  local buf = vim.api.nvim_create_buf(false, true)
  local saved = result.chunk
  result.chunk = chunk
  local ok = result.load(buf, path)
  result.chunk = saved
  local lines = ok and vim.api.nvim_buf_get_lines(buf, 0, -1, false) or { "not loaded" }
  vim.api.nvim_buf_delete(buf, { force = true })
  -- A buffer of no lines still shows one empty line.
  if #lines == 1 and lines[1] == "" and bytes == "" then lines = {} end
  return lines
end

local function shown(places)
  local out = {}
  for _, p in ipairs(places) do out[#out + 1] = p and string.format("%.17g %q", p[1], p[2]) or "none" end
  return table.concat(out, ", ")
end

local function same(a, b)
  return shown(a) == shown(b)
end

local function file_cases()
  for _, f in ipairs(files) do
    check(same(by_rule(f.bytes), f.places), f.what .. ": the general rule gives " .. shown(by_rule(f.bytes)))
    -- Chunks of every size up to the file's: a chunk may end anywhere,
    -- between a CR and its LF too.
    for chunk = 1, #f.bytes + 1 do
      local places = read(f.bytes, chunk)
      local got = {}
      for k = 1, places and places.n or 0 do
        got[k] = places.numbers[k] and { places.numbers[k], places.texts[k] } or false
      end
      if not check(places and same(got, f.places), f.what .. ", chunks of " .. chunk .. ": " .. shown(got)) then break end
      local lines = loaded(f.bytes, chunk)
      if not check(vim.deep_equal(lines, lines_of(f.bytes)),
        f.what .. ", the result buffer read in chunks of " .. chunk .. ": " .. vim.inspect(lines)) then break end
    end
  end
end

-- Entries of hits whose result lines are read from a file.
local function entry_cases()
  local buf = vim.api.nvim_create_buf(true, false)
  vim.api.nvim_buf_set_lines(buf, 0, -1, false, { "one", "Two words", "three", "x" })
  local h = hits.new()
  h.places = read("a.c 1: one\nnote\na.c 2: Two words\na.c 3: x\0y\n", 4096)
  for _, line in ipairs({ 1, 2, 3, 4 }) do hits.add(h, buf, line) end
  local items = hits.entries(h, "two")
  local want = { { 1, nil, "one" }, { 2, 1, "Two words" }, { 3, nil, "x^@y" }, { 4, nil, "x" } }
  for i, w in ipairs(want) do
    local e = items[i]
    check(e and e.bufnr == buf and e.lnum == w[1] and e.col == w[2] and e.text == w[3],
      "entry " .. i .. ": " .. vim.inspect(e))
  end
end

function M.main()
  dir = kit.scratch("korvo-result-texts")
  kit.each({ file_cases, entry_cases })
  kit.finish(dir)
end

return M
