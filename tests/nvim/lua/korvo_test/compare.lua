-- Compares a transcript of the stand-in with one of the Neovim host for
-- the same scenario. Each difference that a host choice explains is read
-- away by a named rule below; whatever is left is a fault of one host.
-- There are three kinds of rule: one that changes the scenario the
-- stand-in plays, so that both hosts start from the same state; one that
-- rewrites a line of either transcript; and one that names the request
-- from which the hosts may part ways: when the requests first differ
-- there or later, both transcripts are compared up to that difference and
-- not after it.
local words = require("korvo_test.scenario").words
local M = {}

local function lines_of(s)
  local out = {}
  for l in (s .. (s:sub(-1) == "\n" and "" or "\n")):gmatch("(.-)\n") do out[#out + 1] = l end
  return out
end

local file_directive = { open = true, buffer = true }

-- The scenario with its current file moved ahead of the other open files,
-- marked current (it was current as the last file opened, which it no
-- longer is). Returns the text unchanged when the current file is first.
function M.current_file_first(text)
  local lines = lines_of(text)
  -- Each file directive with the content lines that follow it.
  local blocks, last_block = {}, nil
  for i, l in ipairs(lines) do
    local d = l:match("^%s*(%a+)")
    if d then
      last_block = nil
      if file_directive[d] then
        last_block = { from = i, to = i, current = vim.tbl_contains({ unpack(words(l), 3) }, "current") }
        blocks[#blocks + 1] = last_block
      end
    elseif last_block and l:sub(1, 1) == "|" then
      last_block.to = i
    end
  end
  local current = blocks[#blocks]
  for _, b in ipairs(blocks) do
    if b.current then current = b end
  end
  if not current or current == blocks[1] then return text end
  local moved = {}
  for i = current.from, current.to do moved[#moved + 1] = lines[i] end
  if not current.current then moved[1] = moved[1] .. " current" end
  local out = {}
  for i, l in ipairs(lines) do
    if i == blocks[1].from then vim.list_extend(out, moved) end
    if i < current.from or i > current.to then out[#out + 1] = l end
  end
  return table.concat(out, "\n") .. "\n"
end

-- Rules on the scenario the stand-in plays.
M.scenario_rules = {
  {
    name = "slot order",
    why = "the Neovim host's slots begin with the current buffer (so that a compiler mode compiles the "
      .. "file on screen), the stand-in's with the first file opened: the stand-in plays the scenario "
      .. "with its current file opened first",
    apply = M.current_file_first,
  },
}

-- Applies the scenario rules: the scenario the stand-in is to play.
function M.played_by_standin(text)
  for _, r in ipairs(M.scenario_rules) do text = r.apply(text) end
  return text
end

-- Rules on the lines of both transcripts.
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

-- The names of the files a scenario opens in memory only (`buffer`): the
-- context of the line rules.
function M.memory_files(scenario_text)
  local names = {}
  for line in (scenario_text or ""):gmatch("[^\n]+") do
    local w = words(line)
    if w[1] == "buffer" and w[2] then names[w[2]] = true end
  end
  return names
end

local function request_number(line)
  return tonumber(line:match("^#(%d+) "))
end

-- Rules that say from which request on the hosts may part ways: each is
-- given both transcripts' request lines and returns the number of the
-- first request that the difference it names can reach, or nil. When the
-- requests first differ at or after that one, the transcripts are compared
-- up to the request before.
M.partings = {
  {
    name = "32-slot window",
    why = "Neovim's slots are a window of at most 32 onto its buffer list, and a file Korvo opens "
      .. "when all 32 are taken reuses the slot of one Korvo no longer needs; the stand-in opens up "
      .. "to 64 and counts them all, so from the first lookup that counts more than 32 Korvo sees "
      .. "two different editors (in the stand-in it ends there: its limit of 32 open files)",
    from = function(standin)
      for _, l in ipairs(standin) do
        local dx = l:match("^#%d+ YMSVC_FInfo .* => CL=%d+ CH=%d+ DX=(%d+) ")
        if dx and tonumber(dx) > 32 then return request_number(l) end
      end
      return nil
    end,
  },
  {
    name = "UTF-8 texts",
    why = "Neovim's texts are UTF-8, the encoding the Neovim host declares, where the stand-in turns "
      .. "every text of a scenario into code page 932: once a text beyond ASCII has passed between "
      .. "Korvo and the editor (in a request other than one of Korvo's own messages), the two may "
      .. "search, compare and cut different bytes",
    from = function(standin, nvim)
      local first
      for _, lines in ipairs({ standin, nvim }) do
        for _, l in ipairs(lines) do
          local n = request_number(l)
          if n and l:find("[\128-\255]") and not l:match("^#%d+ YMSVC_Msg ") then
            if not first or n < first then first = n end
            break
          end
        end
      end
      return first
    end,
  },
}

-- The request lines of a transcript (its "== requests" section).
local function requests_of(lines)
  local out, inside = {}, false
  for _, l in ipairs(lines) do
    if l:match("^== ") then inside = l == "== requests" elseif inside then out[#out + 1] = l end
  end
  return out
end

-- The transcript up to the request before number n, with a line that says
-- which rule ended the comparison there.
local function cut_at(lines, n, rule)
  local out = {}
  for _, l in ipairs(lines) do
    if l:match("^== ") and l ~= "== requests" then break end
    local r = request_number(l)
    if r and r >= n then break end
    out[#out + 1] = l
  end
  out[#out + 1] = string.format("(compared up to request #%d: %s)", n, rule)
  return out
end

-- Applies every line rule; returns the normalised lines. A rule's apply
-- takes a line and the context: memory, the names of the scenario's files
-- that live in memory only.
function M.normalise(s, memory)
  local out = {}
  local ctx = { memory = memory or {} }
  for _, l in ipairs(lines_of(s)) do
    for _, c in ipairs(M.choices) do l = c.apply(l, ctx) end
    out[#out + 1] = l
  end
  return out
end

-- The number of the first request at which the two request lists differ.
local function first_difference(ra, rb)
  for i = 1, math.max(#ra, #rb) do
    if ra[i] ~= rb[i] then return request_number(ra[i] or rb[i]) end
  end
  return nil
end

-- Returns nil when the two agree after the rules, else a unified diff.
-- scenario_text: the scenario that both ran.
function M.differences(standin, nvim, scenario_text)
  local memory = M.memory_files(scenario_text)
  local a, b = M.normalise(standin, memory), M.normalise(nvim, memory)
  local ra, rb = requests_of(a), requests_of(b)
  local n = first_difference(ra, rb)
  if n then
    for _, p in ipairs(M.partings) do
      local from = p.from(ra, rb)
      if from and from <= n then
        a, b = cut_at(a, n, p.name), cut_at(b, n, p.name)
        break
      end
    end
  end
  local sa, sb = table.concat(a, "\n") .. "\n", table.concat(b, "\n") .. "\n"
  if sa == sb then return nil end
  return vim.diff(sa, sb, { ctxlen = 2 })
end

return M
