-- Far more files than Korvo has slot letters: 100 listed buffers, and a
-- search with hits in 300 files of a tree. Every hit is marked in its own
-- buffer, the walk reaches every hit, Korvo never sees more than 32 slots,
-- the slots it holds (the one current when the run began, the result
-- file's) never change under it, and the next runs work as the first did.
local api = vim.api
local kit = require("korvo_test.kit")
local services = require("korvo.services")
local check = kit.check
local M = {}

local bin, transport, dir

-- A run in the tree over the transport; the tree's searches leave long
-- gaps between requests, under sanitizers most of all.
local function run(options, answers, opts)
  opts = opts or {}
  opts.options, opts.answers, opts.dir, opts.bin, opts.transport = options, answers, dir, bin, transport
  opts.timeout_ms = 60000
  return kit.run(opts)
end

local function hit_line(i) return i % 5 + 2 end
local function tree_file(i) return string.format("t/d%d/e%d/f%03d.c", i % 3 + 1, i % 2, i) end

local function make_tree(dir)
  for i = 1, 100 do
    kit.write(string.format("%s/own/b%03d.txt", dir, i), i == 7 and "haystack\n" or "nothing here\n")
    vim.cmd(string.format("badd own/b%03d.txt", i))
  end
  for i = 1, 300 do
    local lines = {}
    for l = 1, 7 do lines[l] = l == hit_line(i) and "int needle;" or "int other;" end
    kit.write(dir .. "/" .. tree_file(i), table.concat(lines, "\n") .. "\n")
  end
end

-- Watches every request of a run: the largest count FInfo gave, and
-- whether the slots that Korvo holds by number stayed what they were.
local function watcher(start_buf)
  local w = { max_count = 0, moved = nil }
  w.on_request = function(run, req, regs)
    if regs and services.name(req) == "YMSVC_FInfo" then w.max_count = math.max(w.max_count, regs.DX) end
    local s = run.slots
    if s.list[1] ~= start_buf then w.moved = w.moved or ("the first slot changed at request #" .. run.requests) end
    if s.result then
      w.result_slot = w.result_slot or require("korvo.slots").index(s, s.result)
      if s.list[w.result_slot + 1] ~= s.result then
        w.moved = w.moved or ("the result file's slot changed at request #" .. run.requests)
      end
    end
    -- At each key wait of the walk, the hit it stands on.
    if services.name(req) == "YMSVC_Yumo" and s.current then
      w.visited = w.visited or {}
      w.last = vim.fn.fnamemodify(api.nvim_buf_get_name(s.current), ":.")
      w.visited[w.last .. ":" .. s.cursor[s.current]] = true
    end
  end
  return w
end

function M.main(b, t)
  bin, transport = b, t
  dir = kit.scratch("korvo-many")
  make_tree(dir)
  vim.cmd("edit own/b050.txt")
  local start = api.nvim_get_current_buf()
  -- The tree, searched as a directory.
  local files = "t"

  -- Marking only: every hit marked, the run ends on the buffer it began on.
  local w = watcher(start)
  local r = run("", { "needle", files }, { on_request = w.on_request })
  local end_line = require("korvo.run").end_line(r)
  check(r.exit_code == 0, "marking: " .. end_line)
  check(r.marked == 300, "marking: " .. r.marked .. " lines marked, not 300")
  for i = 1, 300 do
    local buf = kit.buffer_of(tree_file(i))
    local marked = buf and require("korvo.marks").lines(buf) or {}
    if not check(#marked == 1 and marked[1] == hit_line(i),
      "marking: " .. tree_file(i) .. " has marks " .. table.concat(marked, ",")) then break end
  end
  check(w.max_count <= 32, "marking: FInfo counted " .. w.max_count .. " files")
  check(w.moved == nil, "marking: " .. tostring(w.moved))
  check(api.nvim_get_current_buf() == start, "marking: the run ended on " .. vim.fn.bufname())
  check(r.slots.current == start, "marking: Korvo did not return to the buffer it began on")

  -- The walk: every hit reached, in turn, past 32 files.
  local keys = {}
  for k = 1, 300 do keys[k] = "\14" end
  keys[#keys + 1] = "\27"
  w = watcher(start)
  r = run("t", { "needle", files }, { keys = keys, on_request = w.on_request })
  check(r.exit_code == 0, "walk: " .. require("korvo.run").end_line(r))
  local reached = 0
  for i = 1, 300 do
    if w.visited and w.visited[tree_file(i) .. ":" .. hit_line(i)] then reached = reached + 1 end
  end
  check(reached == 300, "walk: reached " .. reached .. " of 300 hits")
  check(w.max_count <= 32, "walk: FInfo counted " .. w.max_count .. " files")
  check(w.moved == nil, "walk: " .. tostring(w.moved))
  check(vim.fn.bufname() == w.last, "walk: ended on " .. vim.fn.bufname() .. ", not on the last hit " .. tostring(w.last))

  -- And again, with 400 buffers listed: a search of the own files.
  vim.cmd("buffer " .. start)
  r = run("", { "haystack", "own/*.txt" })
  check(r.exit_code == 0 and r.marked == 1, "again: " .. require("korvo.run").end_line(r) .. ", " .. r.marked .. " marked")
  local marked = require("korvo.marks").lines(kit.buffer_of("own/b007.txt"))
  check(#marked == 1 and marked[1] == 1, "again: own/b007.txt has marks " .. table.concat(marked, ","))
  check(api.nvim_get_current_buf() == start, "again: the run ended on " .. vim.fn.bufname())
  kit.finish(dir)
end

return M
