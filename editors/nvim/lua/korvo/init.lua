-- :Korvo, :KorvoAgain and :KorvoClear. What a run needs is loaded here, on
-- first use, not when Neovim starts.
local api = vim.api
local M = {}

-- The last run's option string and prompt answers, for :Korvo without an
-- argument and :KorvoAgain.
M.last = { options = nil, answers = nil }

-- Shows what korvo and its commands printed, in a scratch window below,
-- never in a buffer of the person's, under the line that says how the run
-- ended. An interrupted run's complaint of korvo itself about the link it
-- lost is no news and is left out. Returns the buffer when there was no
-- room for its window.
local function show_output(run, end_line)
  local parts = { table.concat(run.stdout) }
  for line in table.concat(run.stderr):gmatch("[^\n]*\n?") do
    if not (run.interrupted and line:match("^korvo: editor link broken")) then parts[#parts + 1] = line end
  end
  local printed = table.concat(parts)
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
    elseif pcall(vim.cmd, "botright " .. height .. "split") then
      api.nvim_win_set_buf(0, buf)
      vim.cmd("wincmd p")
    else
      -- No room for one more window (E36): the buffer is kept to be shown.
      vim.bo[buf].bufhidden = "hide"
      return buf
    end
  end
end

local function start(options, replay)
  if require("korvo.run").active then
    vim.notify("Korvo is already running", vim.log.levels.ERROR)
    return
  end
  M.last.options = options
  local run = require("korvo.run").run({ options = options, replay = replay })
  M.last.answers = run.answers
  local summary = require("korvo.summary").of(run)
  local unshown = show_output(run, summary.text)
  if unshown then summary.text = summary.text .. " (what it printed: :buffer " .. unshown .. ")" end
  vim.cmd("redraw")
  vim.notify(summary.text, summary.level)
  return run
end

-- An argument of :Korvo as Korvo's prompt takes it, which goes to the shell
-- as typed: quoted unless it is plain (letters, digits, _ - . / and the
-- pattern characters * ? [ ], which izgrep expands itself when quoted), so
-- that a word from the buffer (:Korvo t <C-r><C-a>) or a name with a blank
-- is one word and no shell syntax.
local function for_shell(arg)
  if arg:match("^[%w_%-%./%*%?%[%]]+$") then return arg end
  return "'" .. arg:gsub("'", [['\'']]) .. "'"
end

-- :Korvo [OPTIONS [WORD [FILES...]]]. The word and the files given answer
-- Korvo's prompts, which are then not shown; without options the last
-- option string is offered.
function M.korvo(args)
  if type(args) == "string" then args = vim.split(args, "%s+", { trimempty = true }) end
  local options = args[1]
  if options == nil or options == "" then
    if not require("korvo.ui").can_answer() then
      vim.notify("Korvo: no screen to ask for options on: give them, :Korvo OPTIONS [WORD [FILES...]]",
        vim.log.levels.ERROR)
      return
    end
    local typed = vim.fn.input({ prompt = "Korvo options: ", default = M.last.options or "", cancelreturn = "\n" })
    if typed == "\n" then return end
    options = typed
  end
  local replay
  if args[2] then
    replay = { for_shell(args[2]) }
    if args[3] then
      local files = {}
      for i = 3, #args do files[#files + 1] = for_shell(args[i]) end
      replay[2] = table.concat(files, " ")
    end
  end
  return start(options, replay)
end

-- :KorvoAgain: the last run with its option string and the same answers.
function M.again()
  if M.last.options == nil then
    vim.notify("Korvo has not run yet", vim.log.levels.ERROR)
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
