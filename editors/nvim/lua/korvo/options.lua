-- An option string read as korvo(1) reads it: a digit 0 to 5 sets the mode
-- (the last one counts), each known letter turns its option over, anything
-- else is passed over. The plugin reads it only to say what a run did.
local M = {}

local defaults = { m = true, d = true, c = false, o = false, r = false, t = false, e = false }

-- { mode = 0..5, m = bool, d = bool, ... }
function M.parse(s)
  local out = vim.deepcopy(defaults)
  out.mode = 0
  for c in (s or ""):gmatch(".") do
    if c:match("[0-5]") then
      out.mode = tonumber(c)
    elseif defaults[c] ~= nil then
      out[c] = not out[c]
    end
  end
  return out
end

return M
