-- Compares a transcript of the stand-in with one of the Neovim host for
-- the same scenario. Each difference that a host choice explains is read
-- away by a named rule below; whatever is left is a fault of one host.
local M = {}

-- The host choices, each with the rule that reads it away.
M.choices = {
  {
    name = "notes",
    why = "the '; ...' notes after an answer are each editor's own account of what it did",
    apply = function(line)
      local inq, i = false, 1
      while i <= #line do
        local c = line:sub(i, i)
        if c == "\\" and inq then i = i + 1
        elseif c == '"' then inq = not inq
        elseif not inq and line:sub(i, i + 2) == " ; " then return line:sub(1, i - 1) end
        i = i + 1
      end
      return line
    end,
  },
  {
    name = "empty buffers",
    why = "Neovim cannot tell a buffer of one empty line that was never written from an empty one "
      .. "and counts it as no lines; the stand-in's memory file without lines holds one empty line",
    apply = function(line)
      return (line:gsub("^(slot %d+ '.' \"[^\"]*\" )lines=0 ", "%1lines=1 "))
    end,
  },
}

local function lines_of(s)
  local out = {}
  for l in (s .. (s:sub(-1) == "\n" and "" or "\n")):gmatch("(.-)\n") do out[#out + 1] = l end
  return out
end

-- Applies every rule; returns the normalised lines.
function M.normalise(s)
  local out = {}
  for _, l in ipairs(lines_of(s)) do
    for _, c in ipairs(M.choices) do l = c.apply(l) end
    out[#out + 1] = l
  end
  return out
end

-- Returns nil when the two agree after the rules, else a unified diff.
function M.differences(standin, nvim)
  local a, b = M.normalise(standin), M.normalise(nvim)
  local sa, sb = table.concat(a, "\n") .. "\n", table.concat(b, "\n") .. "\n"
  if sa == sb then return nil end
  return vim.diff(sa, sb, { ctxlen = 2 })
end

return M
