-- :Korvo, :KorvoAgain and :KorvoClear. What a run needs is loaded here, on
-- first use, not when Neovim starts.
local api = vim.api
local M = {}

-- The last run's option string and prompt answers, for :Korvo without an
-- argument and :KorvoAgain.
M.last = { options = nil, answers = nil }

-- Shows what korvo and its commands printed, in a scratch window below,
-- never in a buffer of the person's; the end line goes to :messages.
local function show_output(run)
  local end_line = require("korvo.run").end_line(run)
  local printed = table.concat(run.stdout) .. table.concat(run.stderr)
  if printed ~= "" then
    local buf = api.nvim_create_buf(false, true)
    local lines = vim.split(printed:gsub("\n$", ""), "\n", { plain = true })
    table.insert(lines, 1, end_line)
    api.nvim_buf_set_lines(buf, 0, -1, false, lines)
    vim.bo[buf].modifiable = false
    vim.bo[buf].bufhidden = "wipe"
    api.nvim_buf_set_name(buf, "korvo://output/" .. buf)
    vim.b[buf].korvo_output = true
    local height = math.min(#lines, math.max(3, math.floor(vim.o.lines / 3)))
    -- The window of an earlier run's output shows this one's.
    local win
    for _, w in ipairs(api.nvim_tabpage_list_wins(0)) do
      if vim.b[api.nvim_win_get_buf(w)].korvo_output then win = w end
    end
    if win then
      api.nvim_win_set_buf(win, buf)
      api.nvim_win_set_height(win, height)
    else
      vim.cmd("botright " .. height .. "split")
      api.nvim_win_set_buf(0, buf)
      vim.cmd("wincmd p")
    end
  end
  -- One line that fits, so that no "Press ENTER" follows a run; the
  -- messages it sums up are in :messages already.
  vim.cmd("redraw")
  local room = math.max(20, vim.v.echospace)
  if vim.fn.strdisplaywidth(end_line) > room then
    end_line = vim.fn.strcharpart(end_line, 0, room - 3) .. "..."
    while vim.fn.strdisplaywidth(end_line) > room do
      end_line = vim.fn.strcharpart(end_line, 0, vim.fn.strchars(end_line) - 4) .. "..."
    end
  end
  api.nvim_echo({ { end_line, run.exit_code == 0 and "None" or "WarningMsg" } }, true, {})
end

local function start(options, replay)
  if require("korvo.run").active then
    api.nvim_echo({ { "Korvo is already running", "ErrorMsg" } }, true, {})
    return
  end
  M.last.options = options
  local run = require("korvo.run").run({
    options = options, replay = replay, transport = vim.g.korvo_transport,
  })
  M.last.answers = run.answers
  show_output(run)
  return run
end

-- :Korvo [OPTIONS]; without one the last option string is offered.
function M.korvo(args)
  local options = args
  if options == nil or options == "" then
    local typed = vim.fn.input({ prompt = "Korvo options: ", default = M.last.options or "", cancelreturn = "\n" })
    if typed == "\n" then return end
    options = typed
  end
  return start(options, nil)
end

-- :KorvoAgain: the last run with its option string and the same answers.
function M.again()
  if M.last.options == nil then
    api.nvim_echo({ { "Korvo has not run yet", "ErrorMsg" } }, true, {})
    return
  end
  return start(M.last.options, M.last.answers)
end

-- :KorvoClear clears the current buffer's marks, :KorvoClear! every buffer's.
function M.clear(all)
  local marks = require("korvo.marks")
  if all then marks.clear_all() else marks.clear(api.nvim_get_current_buf()) end
end

return M
