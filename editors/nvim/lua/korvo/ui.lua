-- What meets the person during a run: prompts on Neovim's input line, key
-- waits, the word at the cursor and the bell. A scripted driver (the test
-- command) may set M.driver to feed typed input before each prompt and key
-- wait, or to end the run when it has nothing more to type.
local api = vim.api
local keys = require("korvo.keys")
local M = { driver = nil }

-- A text no one can type at the input line: a cancelled prompt.
local cancelled = "\n<korvo cancelled>\n"

-- Each of Korvo's prompts keeps its own history (the word prompt's holds
-- words, the files prompt's patterns), for this Neovim's lifetime, swapped
-- into Neovim's input history while the prompt is up.
M.histories = {}

local function history_entries()
  local out = {}
  for i = -vim.o.history, -1 do
    local e = vim.fn.histget("@", i)
    if e ~= "" then out[#out + 1] = e end
  end
  return out
end

local function set_history(entries)
  vim.fn.histdel("@")
  for _, e in ipairs(entries) do vim.fn.histadd("@", e) end
end

-- The prompt's kind, from Korvo's prompt texts (" Search Word? -> ").
local function kind_of(prompt_shown)
  if prompt_shown:find("Word?", 1, true) then return "word" end
  if prompt_shown:find("Files?", 1, true) then return "files" end
  return "other"
end

-- Whether anyone can answer: a screen, keys already typed ahead, or a
-- driver. nvim --headless has none of them and would wait for ever.
function M.can_answer()
  return M.driver ~= nil or #api.nvim_list_uis() > 0 or vim.fn.getchar(1) ~= 0
end

-- The word prompt names the word that Korvo takes from the cursor when the
-- answer is empty: " Search Word? [stack_push] -> ". Shown in the prompt,
-- not typed into the answer, so that what is typed replaces it. (A
-- driver's words are its own and are not shown.)
local function with_default(prompt_shown, kind, win)
  if kind ~= "word" or (M.driver and M.driver.word) or not win or not api.nvim_win_is_valid(win) then
    return prompt_shown
  end
  local word = api.nvim_win_call(win, function() return vim.fn.expand("<cword>") end)
  if word == "" then return prompt_shown end
  local before, arrow = prompt_shown:match("^(.-)%s*(%->%s*)$")
  if before then return before .. " [" .. word .. "] " .. arrow end
  return prompt_shown .. "[" .. word .. "] "
end

-- Returns the typed text, or nil when the prompt was cancelled (ESC; ^C
-- marks the run interrupted too; with no one to answer, the run is marked
-- unanswered), false when the driver has no answer left.
function M.prompt(prompt_shown, run)
  if M.driver and not M.driver.before_prompt() then return false end
  if not M.can_answer() then
    run.unanswered = prompt_shown
    return nil
  end
  local win = run.slots.win
  local kind = kind_of(prompt_shown)
  local others = history_entries()
  set_history(M.histories[kind] or {})
  local ok, typed = pcall(vim.fn.input, { prompt = with_default(prompt_shown, kind, win), cancelreturn = cancelled })
  M.histories[kind] = history_entries()
  set_history(others)
  if not ok then
    run.interrupted = true
    return nil
  end
  if typed == cancelled then return nil end
  return typed
end

-- Waits for one key of the parsed list; keys outside it are passed over.
-- While it waits, a resize redraws the screen and on_wait draws the
-- message line again. Returns the key's number, or nil for ^C, false when
-- the driver has no key left; without a screen or a driver, the number of
-- ESC (which ends a walk) or nil.
function M.key(parsed, on_passed_over, on_wait)
  if not M.driver and not M.can_answer() then return keys.number(parsed, "\27") end
  local size = { vim.o.columns, vim.o.lines }
  if on_wait then on_wait() end
  while true do
    if M.driver and vim.fn.getchar(1) == 0 and not M.driver.before_key(parsed) then return false end
    local key = vim.fn.getcharstr(0)
    if key == "" then
      -- A ^C typed is taken by Neovim as an interrupt, not as a key.
      local _, why = vim.wait(M.driver and 0 or 50, function() return vim.fn.getchar(1) ~= 0 end, 10)
      if why == -2 then return nil end
      if vim.o.columns ~= size[1] or vim.o.lines ~= size[2] then
        size[1], size[2] = vim.o.columns, vim.o.lines
        vim.cmd("redraw!")
        if on_wait then on_wait() end
      end
    elseif key == "\3" then
      return nil
    else
      local n = keys.number(parsed, key)
      if n then return n end
      if on_passed_over then on_passed_over(key) end
    end
  end
end

-- The word at the cursor of the run's window.
function M.word(win)
  if M.driver and M.driver.word then return M.driver.word() end
  return api.nvim_win_call(win, function() return vim.fn.expand("<cword>") end)
end

-- Whether there is a screen to ask on: headless, nobody sees a question.
-- A scripted driver that answers questions stands for one.
function M.has_screen()
  return #api.nvim_list_uis() > 0 or (M.driver ~= nil and M.driver.choose ~= nil)
end

-- Asks a question with choices as confirm() does: the number chosen, 0
-- when cancelled (ESC, ^C).
function M.choose(question, choices, default)
  if M.driver and M.driver.choose then return M.driver.choose(question, choices) end
  local ok, n = pcall(vim.fn.confirm, question, choices, default, "Question")
  return ok and n or 0
end

function M.bell(count)
  for _ = 1, count do vim.cmd("normal! \27") end
end

return M
