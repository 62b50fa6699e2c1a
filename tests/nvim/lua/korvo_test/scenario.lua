-- Reads a scenario file of docs/scenario.md into a table.
local M = {}

-- Directives that belong to the stand-in's test machinery (forced answers,
-- injected faults, other kinds of link, another user): a real editor has no
-- such parts, so a scenario that uses one is not run through Neovim.
M.standin_only = { link = true, fault = true, answer = true, patch = true, unterminated = true, unprivileged = true }

-- Words split at blanks; double quotes keep blanks, wherever they stand in
-- a word, and inside them \" and \\ stand for " and \.
local function words(line)
  local out, cur, inq, has = {}, {}, false, false
  local i, n = 1, #line
  while i <= n do
    local c = line:sub(i, i)
    if inq and c == "\\" and (line:sub(i + 1, i + 1) == '"' or line:sub(i + 1, i + 1) == "\\") then
      i = i + 1
      cur[#cur + 1] = line:sub(i, i)
    elseif c == '"' then
      inq, has = not inq, true
    elseif not inq and (c == " " or c == "\t") then
      if has or #cur > 0 then out[#out + 1] = table.concat(cur) end
      cur, has = {}, false
    else
      cur[#cur + 1] = c
    end
    i = i + 1
  end
  if has or #cur > 0 then out[#out + 1] = table.concat(cur) end
  return out
end
M.words = words

local function options(file, from, list)
  for k = from, #list do
    local w = list[k]
    if w == "current" then file.current = true
    elseif w == "changed" then file.changed = true
    elseif w == "crlf" then file.crlf = true
    elseif w:match("^cursor=") then file.cursor = tonumber(w:sub(8))
    elseif w:match("^marks=") then
      file.marks = {}
      for m in w:sub(7):gmatch("%d+") do file.marks[#file.marks + 1] = tonumber(m) end
    end
  end
end

-- Parses the text with the placeholders' values; returns the scenario, or
-- nil and why it cannot run through Neovim.
function M.parse(text, places)
  local sc = { args = {}, env = { { "set", "PATH", os.getenv("PATH") or "" }, { "set", "LC_ALL", "C.UTF-8" } },
    files = {}, disk = {}, symlinks = {}, typed = {}, keys = {}, words = {}, show = {}, timeout = 20 }
  local content
  for raw in (text .. "\n"):gmatch("(.-)\r?\n") do
    local line = raw:gsub("{(%a+)}", function(k) return places[k] end)
    if line:sub(1, 1) == "|" and content then
      content[#content + 1] = line:sub(3)
    elseif line:match("^%s*$") or line:match("^#") then
      -- nothing
    else
      content = nil
      local w = words(line)
      local d = w[1]
      if M.standin_only[d] then return nil, "uses `" .. d .. "`, a part of the stand-in's test machinery" end
      if d == "args" then for k = 2, #w do sc.args[#sc.args + 1] = w[k] end
      elseif d == "env" then
        local name, value = w[2]:match("^([^=]+)=(.*)$")
        sc.env[#sc.env + 1] = { "set", name, value }
      elseif d == "unset" then sc.env[#sc.env + 1] = { "unset", w[2] }
      elseif d == "inherit" then sc.env[#sc.env + 1] = { "set", w[2], os.getenv(w[2]) }
      elseif d == "cwd" then sc.cwd = w[2]
      elseif d == "timeout" then sc.timeout = tonumber(w[2])
      elseif d == "disk" then
        local f = { path = w[2], lines = {} }
        options(f, 3, w)
        sc.disk[#sc.disk + 1] = f
        content = f.lines
      elseif d == "open" or d == "buffer" then
        local f = { kind = d, name = w[2], lines = {} }
        options(f, 3, w)
        sc.files[#sc.files + 1] = f
        if d == "buffer" then content = f.lines end
      elseif d == "symlink" then sc.symlinks[#sc.symlinks + 1] = { w[2], w[3] }
      elseif d == "type" then
        local rest = line:match("^%s*type%s*(.-)%s*$")
        if rest:sub(1, 1) == '"' then rest = words(rest)[1] or "" end
        sc.typed[#sc.typed + 1] = rest
      elseif d == "cancel" then sc.typed[#sc.typed + 1] = false
      elseif d == "key" then for k = 2, #w do sc.keys[#sc.keys + 1] = w[k] end
      elseif d == "word" then sc.words[#sc.words + 1] = line:match("^%s*word%s*(.-)%s*$")
      elseif d == "show" then sc.show[#sc.show + 1] = w[2]
      else return nil, "unknown directive " .. d end
    end
  end
  return sc
end

return M
