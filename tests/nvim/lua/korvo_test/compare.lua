-- Compares a transcript of the stand-in with one of the Neovim host for
-- the same scenario. Each difference that a host choice explains is read
-- away by a named rule below; whatever is left is a fault of one host.
local M = {}

-- The host choices, each with the rule that reads it away. A rule's apply
-- takes a line and the comparison's context: ctx.memory, the names of the
-- scenario's files that live in memory only.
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
  {
    name = "memory files are never changed",
    why = "a file that lives only in memory is a 'nofile' buffer in Neovim, which Neovim never writes and "
      .. "never counts as changed; the stand-in keeps its changed flag until \"$M06F\" clears it unwritten",
    apply = function(line, ctx)
      local name = line:match('^#%d+ YMSVC_FInfo .* "(.*)"$') or line:match("^slot %d+ '.' \"(.-)\" lines=")
      if not (name and ctx.memory[name]) then return line end
      line = line:gsub("^(#%d+ YMSVC_FInfo .* CH=)1 ", "%10 ")
      return (line:gsub(" changed$", ""):gsub(" changed prepared$", " prepared"))
    end,
  },
}

-- The names of the files a scenario opens in memory only (`buffer`).
function M.memory_files(scenario_text)
  local words = require("korvo_test.scenario").words
  local names = {}
  for line in (scenario_text or ""):gmatch("[^\n]+") do
    local w = words(line)
    if w[1] == "buffer" and w[2] then names[w[2]] = true end
  end
  return names
end

local function lines_of(s)
  local out = {}
  for l in (s .. (s:sub(-1) == "\n" and "" or "\n")):gmatch("(.-)\n") do out[#out + 1] = l end
  return out
end

-- Applies every rule; returns the normalised lines.
function M.normalise(s, memory)
  local out = {}
  local ctx = { memory = memory or {} }
  for _, l in ipairs(lines_of(s)) do
    for _, c in ipairs(M.choices) do l = c.apply(l, ctx) end
    out[#out + 1] = l
  end
  return out
end

-- Returns nil when the two agree after the rules, else a unified diff.
-- scenario_text: the scenario both ran.
function M.differences(standin, nvim, scenario_text)
  local memory = M.memory_files(scenario_text)
  local a, b = M.normalise(standin, memory), M.normalise(nvim, memory)
  local sa, sb = table.concat(a, "\n") .. "\n", table.concat(b, "\n") .. "\n"
  if sa == sb then return nil end
  return vim.diff(sa, sb, { ctxlen = 2 })
end

return M
