-- Korvo's commands. Nothing else is loaded until one is used.
if vim.g.loaded_korvo then return end
vim.g.loaded_korvo = true

vim.api.nvim_create_user_command("Korvo", function(o) require("korvo").korvo(o.args) end,
  { nargs = "?", desc = "Run Korvo with an option string" })
vim.api.nvim_create_user_command("KorvoAgain", function() require("korvo").again() end,
  { nargs = 0, desc = "Run Korvo again with the last options and answers" })
vim.api.nvim_create_user_command("KorvoClear", function(o) require("korvo").clear(o.bang) end,
  { nargs = 0, bang = true, desc = "Clear Korvo's marks (! for every buffer)" })
