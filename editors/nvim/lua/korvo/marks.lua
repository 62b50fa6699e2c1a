-- Korvo's marks: one extmark a marked line in the plugin's namespace, drawn
-- as a sign with a line highlight. They stay after the run, as an editor
-- keeps its marks, until :KorvoClear or a reload of the file.
local api = vim.api
local M = {}

M.ns = api.nvim_create_namespace("korvo")

-- A file read again (":e!", or reloaded after it changed on disk) holds
-- lines that are not the ones marked: its marks go.
api.nvim_create_autocmd("BufReadPost", {
  group = api.nvim_create_augroup("korvo_marks", { clear = true }),
  callback = function(event) M.clear(event.buf) end,
})

-- The marked lines of buf as a set.
function M.line_set(buf)
  local set = {}
  for _, m in ipairs(api.nvim_buf_get_extmarks(buf, M.ns, 0, -1, {})) do set[m[2] + 1] = true end
  return set
end

-- The table handed to the API is made once a run: a pass marks thousands
-- of lines, and the collector would have to take every one of them back.
-- (The highlight groups are defined when the plugin loads.)
local look = { sign_text = ">>", sign_hl_group = "KorvoMark", line_hl_group = "KorvoMarkLine", priority = 10 }

-- Takes the sign's text and priority from the settings, at a run's start.
-- A sign text Neovim refuses (empty, wider than two cells) would fail every
-- mark: the default is taken instead, with a warning.
function M.configure()
  local config = require("korvo.config")
  local text, priority = config.get("sign_text"), config.get("sign_priority")
  local width = type(text) == "string" and vim.fn.strdisplaywidth(text) or 0
  if width < 1 or width > 2 then
    vim.notify("Korvo: g:korvo_sign_text must be one or two cells wide; using \">>\"", vim.log.levels.WARN)
    text = ">>"
  end
  if type(priority) ~= "number" then
    vim.notify("Korvo: g:korvo_sign_priority must be a number; using 10", vim.log.levels.WARN)
    priority = 10
  end
  look.sign_text, look.priority = text, priority
end

-- Marks count lines from line in buf; lines outside the buffer are left
-- alone. Returns how many were outside.
--
-- A line already marked (by this run or an earlier one) gets no second
-- mark. known is the set of buf's marked lines that the caller keeps while
-- nothing else changes the buffer's marks: read from the buffer once
-- rather than asked of Neovim for every hit (read here when not given).
-- With a queue (M.queue) the marks are only queued, to be placed by
-- M.place: known holds them already.
function M.mark(buf, line, count, last, known, queue)
  known = known or M.line_set(buf)
  local outside = 0
  for l = line, line + count - 1 do
    if l < 1 or l > last then
      outside = outside + 1
    elseif not known[l] then
      if queue then
        local n = queue.n + 1
        queue.n, queue.bufs[n], queue.lines[n] = n, buf, l
      else
        api.nvim_buf_set_extmark(buf, M.ns, l - 1, 0, look)
      end
      known[l] = true
    end
  end
  return outside
end

-- Marks waiting to be placed, in the order they were asked for: a run
-- places them while Korvo works on its next request, and all of them
-- before anything that could see or change a buffer's marks.
function M.queue()
  return { n = 0, done = 0, bufs = {}, lines = {} }
end

-- Places up to limit queued marks (all without a limit); returns whether
-- it placed any.
function M.place(queue, limit)
  local done, n = queue.done, queue.n
  if done == n then return false end
  local stop = limit and math.min(n, done + limit) or n
  local bufs, lines = queue.bufs, queue.lines
  for i = done + 1, stop do
    api.nvim_buf_set_extmark(bufs[i], M.ns, lines[i] - 1, 0, look)
  end
  if stop == n then queue.n, queue.done = 0, 0 else queue.done = stop end
  return true
end

-- The marked lines of buf, in order.
function M.lines(buf)
  local seen, out = {}, {}
  for _, m in ipairs(api.nvim_buf_get_extmarks(buf, M.ns, 0, -1, {})) do
    local l = m[2] + 1
    if not seen[l] then seen[l] = true; out[#out + 1] = l end
  end
  table.sort(out)
  return out
end

function M.clear(buf)
  if api.nvim_buf_is_valid(buf) then api.nvim_buf_clear_namespace(buf, M.ns, 0, -1) end
end

function M.clear_all()
  for _, buf in ipairs(api.nvim_list_bufs()) do M.clear(buf) end
end

-- "$M11J": the mark margin of the buffer's windows is shown from now on.
-- It changes no mark: Korvo sends it again for a file it has already marked
-- in during the same pass.
function M.prepare(buf)
  for _, win in ipairs(vim.fn.win_findbuf(buf)) do
    vim.wo[win].signcolumn = "yes"
  end
end

return M
