-- Korvo's commands, its highlight groups and its help. What a run needs is
-- loaded only when a command is used.
if vim.g.loaded_korvo then return end
vim.g.loaded_korvo = true

local api = vim.api

-- The groups exist from the start, so that a colour scheme or :hi can set
-- them before the first run; "default" lets a scheme's own setting win, and
-- they come back after a scheme clears every group. The line is not linked
-- to CursorLine: with 'cursorline' on, a hit would look like the cursor.
local function define_highlights()
  api.nvim_set_hl(0, "KorvoMark", { default = true, link = "Search" })
  api.nvim_set_hl(0, "KorvoMarkLine", { default = true, link = "ColorColumn" })
end
define_highlights()
api.nvim_create_autocmd("ColorScheme", {
  group = api.nvim_create_augroup("korvo_highlights", { clear = true }),
  callback = define_highlights,
})

api.nvim_create_user_command("Korvo", function(o) require("korvo").korvo(o.fargs) end, {
  nargs = "*",
  complete = function(lead, line, pos) return require("korvo.complete").korvo(lead, line, pos) end,
  desc = "Run Korvo: :Korvo OPTIONS [WORD [FILES...]]",
})
api.nvim_create_user_command("KorvoAgain", function() require("korvo").again() end,
  { nargs = 0, desc = "Run Korvo again with the last options and answers" })
api.nvim_create_user_command("KorvoClear", function(o) require("korvo").clear(o.bang) end,
  { nargs = 0, bang = true, desc = "Clear Korvo's marks (! for every buffer)" })

-- The help file's tags come with the plugin when it was built or installed.
-- Loaded straight from a checkout (editors/nvim on 'runtimepath') it has
-- none; they are then made in Neovim's cache, never in the checkout.
local doc = vim.fn.fnamemodify(debug.getinfo(1, "S").source:sub(2), ":p:h:h") .. "/doc"
local uv = require("korvo.uv")
if uv.fs_stat(doc .. "/tags") == nil and uv.fs_stat(doc .. "/korvo.txt") ~= nil then
  require("korvo.help").from_cache(doc)
end
