-- The line that says how a run ended, at a glance, with its level for
-- vim.notify: what was found ("Korvo: 4 hits in 2 files"), that nothing was
-- ("Korvo: no match for stack_pop in *.c"), or, first of all, why the run
-- failed.
local statuses = require("korvo.statuses")
local text = require("korvo.text")
local levels = vim.log.levels
local M = {}

-- Korvo's message when its marking pass marked nothing: "マークできませんでした[".
-- It follows every run without a hit, so it is no failure of its own.
local nothing_marked = "マークできませんでした["

local function plural(n, word)
  return n .. " " .. word .. (n == 1 and "" or "s")
end

-- The last line a run's commands printed, for a compiler that printed no
-- diagnostic but a shell's "cl: not found".
local function last_output(run)
  local all = table.concat(run.stdout) .. table.concat(run.stderr)
  local last
  for line in all:gmatch("[^\n]+") do last = line end
  return last
end

-- "WORD in FILES" of a search, or the files of a compiler mode.
function M.what(run)
  local w = run.what or {}
  if w.word then return w.word .. (w.files and (" in " .. w.files) or "") end
  return w.files
end

local function failure_text(run)
  local f = run.messages.last_failure
  if f and f:sub(1, #nothing_marked) ~= nothing_marked then return text.with_meaning(f) end
  return nil
end

local function with_status(line, status)
  local meaning = statuses.meaning(status)
  return line .. " (status " .. status .. (meaning and (": " .. meaning) or "") .. ")"
end

-- How the run itself ended.
local function ending(run)
  local function says(s, level) return { text = "Korvo: " .. s, level = level } end
  if not run.pid then return says(run.link_end or "not started", levels.ERROR) end
  if run.interrupted then return says("interrupted", levels.WARN) end
  if run.link_end and run.link_end:match("^host fault") then return says(run.link_end, levels.ERROR) end
  if run.exit_signal and run.exit_signal ~= 0 then
    return says("korvo was killed by signal " .. run.exit_signal, levels.ERROR)
  end
  local status = run.exit_code
  local failure = failure_text(run)
  if status ~= 0 then
    local cause = failure or (status == 1 and run.link_end) or statuses.meaning(status) or "it failed"
    local line = with_status(cause, status)
    if run.marked > 0 then line = line .. "; " .. plural(run.marked, "hit") .. " marked before" end
    return says(line, levels.ERROR)
  end
  if run.unanswered then
    return says("no screen to ask on (" .. vim.trim(run.unanswered) .. "): give them, :Korvo OPTIONS WORD FILES...",
      levels.ERROR)
  end
  if run.cancelled then return says("cancelled", levels.INFO) end
  if run.marked > 0 then
    local line = plural(run.marked, "hit") .. " in " .. plural(run.hit_files or 1, "file")
    if failure then return says(line .. "; then " .. failure, levels.WARN) end
    return says(line, levels.INFO)
  end
  if failure then return says(failure, levels.WARN) end
  local opts = require("korvo.options").parse(run.options)
  if not opts.m then return says("nothing marked: option m turns marking off", levels.INFO) end
  local what = M.what(run)
  local of_what = what and (" for " .. what) or ""
  if opts.mode == 0 then return says("no match" .. of_what, levels.INFO) end
  local last = last_output(run)
  if last and last:match("not found%s*$") then return says("the compiler was not found: " .. last, levels.WARN) end
  return says("no messages" .. of_what, levels.INFO)
end

-- { text = the line, level = a vim.log.levels value }. Buffers whose
-- write failed before the run are counted at its end: the notices of why
-- went by while the run went on.
function M.of(run)
  local line = ending(run)
  local n = run.not_saved or 0
  if n > 0 then
    line.text = line.text .. "; " .. plural(n, "buffer") .. " not saved (:messages says why)"
    line.level = math.max(line.level, levels.WARN)
  end
  local read_only = run.slots and run.slots.read_only or {}
  if #read_only > 0 then
    line.text = line.text .. "; opened read-only, a swap file exists: " .. table.concat(read_only, ", ")
    line.level = math.max(line.level, levels.WARN)
  end
  return line
end

return M
