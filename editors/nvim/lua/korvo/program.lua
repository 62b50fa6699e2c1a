-- Where the korvo program is: g:korvo_program, a path or a name looked up
-- on $PATH; when that is the default name and not on $PATH, the bin folder
-- of the prefix the plugin was installed under (or of the build that staged
-- it), which the build writes into korvo/installed.lua.
local config = require("korvo.config")
local M = {}

-- The bin folder beside the installed plugin, or nil (a checkout).
function M.installed_bin()
  local ok, installed = pcall(require, "korvo.installed")
  return ok and type(installed) == "table" and installed.bin or nil
end

-- Returns the program's full path and how it was found ("on $PATH", "by
-- g:korvo_program", "beside the plugin"), or nil and a message that names
-- the setting that fixes it.
function M.find()
  local setting = config.get("program")
  local path = vim.fn.exepath(setting)
  if path ~= "" then
    return path, setting:find("/") and "by g:korvo_program" or "on $PATH"
  end
  if setting:find("/") or config.is_set("program") then
    return nil, "g:korvo_program is " .. setting .. ", which is no program that can be run"
  end
  local bin = M.installed_bin()
  if bin and vim.fn.executable(bin .. "/" .. setting) == 1 then
    return bin .. "/" .. setting, "beside the plugin"
  end
  return nil, setting .. " is not on $PATH" .. (bin and (" nor in " .. bin) or "")
    .. ": set g:korvo_program to its path"
end

return M
