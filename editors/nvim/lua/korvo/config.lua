-- The plugin's settings: g:korvo_NAME variables, read when a run needs
-- them, so that a setting changed between runs takes effect at the next.
-- Every setting and its default is listed here, and documented in
-- doc/korvo.txt under |korvo-settings|.
local M = {}

local defaults = {
  program = "korvo",       -- the korvo program: a path, or a name looked up on $PATH
  transport = "shared",    -- "socket" speaks the socket link only
  sign_text = ">>",        -- the sign of a marked line
  sign_priority = 10,      -- the marks' sign priority
  quickfix = true,         -- put the marked hits in the quickfix list after a run
  save = "ask",            -- changed buffers before a run: "ask", "write" or "disk"
}

local function set_value(name)
  assert(defaults[name] ~= nil, "no such setting: " .. name)
  return vim.g["korvo_" .. name]
end

-- The setting NAME: g:korvo_NAME when set, else its default.
function M.get(name)
  local value = set_value(name)
  if value == nil then return defaults[name] end
  return value
end

-- Whether the person set NAME, even to its default: a message about a
-- value they chose names the variable that holds it.
function M.is_set(name)
  return set_value(name) ~= nil
end

return M
