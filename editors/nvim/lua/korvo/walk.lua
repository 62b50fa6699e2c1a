-- The walk as the person sees it: each jump centred in the window with the
-- cursor on the searched word, and the message line saying where the walk
-- stands, "hit 3 of 108: report.c 17: ...", with the keys that move it.
-- Drawn without a trace in :messages, which keeps one line per run.
local api = vim.api
local M = {}

M.keys_hint = "^N next, ^B back, ESC end"

-- The searched word of a run: what was typed at the word prompt, else the
-- word Korvo took from the cursor. nil in the compiler modes.
function M.word(run)
  if run.walk_word == nil then
    local typed = run.answers[1]
    if require("korvo.options").parse(run.options).mode ~= 0 then
      run.walk_word = false
    elseif type(typed) == "string" and typed ~= "" then
      -- A word typed in single quotes reaches the tool without them.
      local inner = typed:match("^'(.*)'$")
      run.walk_word = inner and inner:gsub("'\\''", "'") or typed
    else
      run.walk_word = run.cursor_word or false
    end
  end
  return run.walk_word or nil
end

-- The steps of the walk: the result file's lines up to the first empty one.
local function steps(run, result_buf)
  local known = run.walk_steps
  if known and known.buf == result_buf then return known.count end
  local lines = api.nvim_buf_get_lines(result_buf, 0, -1, false)
  local count = #lines
  for i, l in ipairs(lines) do
    if l == "" then count = i - 1; break end
  end
  run.walk_steps = { buf = result_buf, count = count }
  return count
end

-- Where the word starts in a line, from 1 (a quickfix entry's column);
-- case is ignored when the word is not there as typed (a search without
-- regard to case). nil without a word or when it is not there.
function M.column(line, word)
  if not word or word == "" then return nil end
  return line:find(word, 1, true) or line:lower():find(word:lower(), 1, true)
end

-- A jump of the walk has put the window on target_line of the current file,
-- from line step of the result file.
function M.landed(run, win, result_buf, step, result_text)
  local buf = api.nvim_win_get_buf(win)
  local line = api.nvim_win_get_cursor(win)[1]
  local col = M.column(api.nvim_buf_get_lines(buf, line - 1, line, false)[1] or "", M.word(run))
  api.nvim_win_set_cursor(win, { line, col and col - 1 or 0 })
  -- Out of a closed fold, as :cnext opens one where 'foldopen' says so.
  local open_folds = vim.o.foldopen:find("quickfix", 1, true) or vim.o.foldopen:find("all", 1, true)
  api.nvim_win_call(win, function() vim.cmd(open_folds and "normal! zvzz" or "normal! zz") end)
  run.walk_at = { step = step, of = steps(run, result_buf), text = result_text }
end

-- The message line while the walk waits for a key, fitted to the room.
function M.status_line(run, room)
  local at = run.walk_at
  if not at then return nil end
  local hint = "  (" .. M.keys_hint .. ")"
  local line = string.format("hit %d of %d: %s", at.step, at.of, (at.text:gsub("%c", " ")))
  line = require("korvo.messages").fit(line, room - vim.fn.strdisplaywidth(hint))
  return line .. hint
end

-- Draws it, when there is a screen.
function M.show(run)
  if #api.nvim_list_uis() == 0 then return end
  local line = M.status_line(run, math.max(20, vim.v.echospace))
  if line then
    vim.cmd("redraw")
    api.nvim_echo({ { line, "None" } }, false, {})
  end
end

return M
