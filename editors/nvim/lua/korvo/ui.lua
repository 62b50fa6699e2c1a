-- What meets the person during a run: prompts on Neovim's input line, key
-- waits, the word at the cursor and the bell. A scripted driver (the test
-- command) may set M.driver to feed typed input before each prompt and key
-- wait, or to end the run when it has nothing more to type.
local api = vim.api
local keys = require("korvo.keys")
local M = { driver = nil }

-- A text no one can type at the input line: a cancelled prompt.
local cancelled = "\n<korvo cancelled>\n"

-- Returns the typed text, or nil when the prompt was cancelled (ESC or
-- ^C); false when the driver has no answer left.
function M.prompt(prompt_shown)
  if M.driver and not M.driver.before_prompt() then return false end
  local ok, typed = pcall(vim.fn.input, { prompt = prompt_shown, cancelreturn = cancelled })
  if not ok or typed == cancelled then return nil end
  return typed
end

local function redraw_on_resize(size)
  if vim.o.columns ~= size[1] or vim.o.lines ~= size[2] then
    size[1], size[2] = vim.o.columns, vim.o.lines
    vim.cmd("redraw!")
  end
end

-- Waits for one key of the parsed list; keys outside it are passed over.
-- Returns its number, or nil for ^C, false when the driver has no key left.
function M.key(parsed, on_passed_over)
  local size = { vim.o.columns, vim.o.lines }
  while true do
    if M.driver and vim.fn.getchar(1) == 0 and not M.driver.before_key(parsed) then return false end
    local key = vim.fn.getcharstr(0)
    if key == "" then
      -- A ^C typed is taken by Neovim as an interrupt, not as a key.
      local _, why = vim.wait(M.driver and 0 or 50, function() return vim.fn.getchar(1) ~= 0 end, 10)
      if why == -2 then return nil end
      redraw_on_resize(size)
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
