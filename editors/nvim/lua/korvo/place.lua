-- The place a tool's line names, for "$M15J" (docs/standin.md "Command
-- strings"): the file name and line of the search form, the colon form,
-- the parenthesis forms and the Error/Warning form.
local M = {}

local function line_number(digits)
  local n = tonumber(digits)
  if n and n > 0 then return n end
  return nil
end

-- Name, line and what follows the line number, after the name has been
-- taken: `(LINE`, `:LINE` or blanks then `LINE` or `(LINE`.
local function after_name(name, rest)
  local d, at = rest:match("^%((%d+)()[%),]")
  if not d then d, at = rest:match("^:(%d+)()") end
  if not d then d, at = rest:match("^[ \t]+%((%d+)()%)") end
  if not d then d, at = rest:match("^[ \t]+(%d+)()") end
  if name == "" or not d then return nil end
  local n = line_number(d)
  if not n then return nil end
  return name, n, rest:sub(at)
end

-- Returns name, line and the text after the line number, or nil when the
-- text names no place.
function M.parse(text)
  local s = text:gsub("^[ \t]+", "")
  local tagged = s:match("^Error[ \t]+(.*)$") or s:match("^Warning[ \t]+(.*)$")
  if tagged then s = tagged end
  local quoted, rest = s:match('^"([^"]*)"(.*)$')
  if quoted then return after_name(quoted, rest) end
  local token = s:match("^[^ \t]*")
  rest = s:sub(#token + 1)
  local paren = token:find("%(%d")
  if paren then return after_name(token:sub(1, paren - 1), token:sub(paren) .. rest) end
  -- The last ':' that digits follow ends the name, so a drive letter stays.
  local cut
  for at in token:gmatch("():%d") do cut = at end
  if cut then return after_name(token:sub(1, cut - 1), token:sub(cut) .. rest) end
  return after_name(token, rest)
end

return M
