-- Key lists (docs/standin.md "Key list notation") and the keys Neovim reads.
local M = {}

local function termcode(s)
  return vim.api.nvim_replace_termcodes(s, true, false, true)
end

-- The Neovim key for one 3-character code, or nil for no key.
function M.key_of_code(code)
  local a, b = code:sub(1, 1), code:sub(2, 2)
  if a == "^" and b:match("[A-Za-z@%[%]\\^_]") then
    return string.char(b:upper():byte() % 32)
  elseif code == "\\Ec" then
    return "\27"
  elseif code == "\\Cr" then
    return "\r"
  elseif (a == "\\" or a == "#") and b == "F" and code:sub(3, 3):match("%d") then
    local n = tonumber(code:sub(3, 3))
    if n == 0 then n = 10 end
    return termcode((a == "#" and "<S-F" or "<F") .. n .. ">")
  end
  return nil
end

-- The codes of a key list, in order: { {code=..., key=...} }. A short tail
-- is no key.
function M.parse(list)
  local out = {}
  for i = 1, #list - 2, 3 do
    local code = list:sub(i, i + 2)
    out[#out + 1] = { code = code, key = M.key_of_code(code) }
  end
  return out
end

-- The 1-based number of the code that key stands for, or nil.
function M.number(parsed, key)
  if key == "\r" or key == "\n" then key = "\r" end
  for i, k in ipairs(parsed) do
    if k.key == key then return i end
  end
  return nil
end

-- The Neovim key of a scenario's key word: a code (^N.), a name (^N, ESC,
-- F5, Shift-F5) or #n for the n-th code of the list.
function M.from_word(word, parsed)
  local n = word:match("^#(%d+)$")
  if n then
    local k = parsed[tonumber(n)]
    return k and k.key or ""
  end
  if #word == 3 and M.key_of_code(word) then return M.key_of_code(word) end
  local u = word:upper()
  if u == "ESC" then return "\27" end
  if u == "ENTER" then return "\r" end
  local f = u:match("^F(%d+)$")
  if f then return termcode("<F" .. f .. ">") end
  f = u:match("^SHIFT%-F(%d+)$")
  if f then return termcode("<S-F" .. f .. ">") end
  local c = u:match("^%^(.)$")
  if c then return string.char(c:byte() % 32) end
  return word
end

return M
