-- Completion of :Korvo OPTIONS [WORD [FILES...]]: the option string's
-- letters first, then nothing for the word, then file names.
local M = {}

-- The mode digits and the option letters, as korvo(1) knows them.
M.option_letters = "012345mdcorte"

-- Each letter turns its option over, so one already in the string is not
-- offered again; of the digits only one counts.
local function options(lead)
  local out = {}
  local has_digit = lead:find("%d") ~= nil
  for c in M.option_letters:gmatch(".") do
    local digit = c:find("%d") ~= nil
    if not lead:find(c, 1, true) and not (digit and has_digit) then out[#out + 1] = lead .. c end
  end
  return out
end

-- Which argument the cursor is in: 1 for the options, 2 for the word, 3
-- and later for files. A blank escaped with a backslash joins two words.
local function argument_number(line, pos)
  local before = line:sub(1, pos):gsub("\\ ", "_")
  local words = 0
  for _ in before:gmatch("%S+") do words = words + 1 end
  if before:match("%s$") then words = words + 1 end
  return words - 1
end

function M.korvo(lead, line, pos)
  local n = argument_number(line, pos)
  if n <= 1 then return options(lead) end
  if n == 2 then return {} end
  return vim.fn.getcompletion(lead, "file")
end

return M
