-- Entry of tests/nvim/run-scenario: arguments come in KORVO_NVIM_* variables.
local M = {}

function M.main()
  local path = os.getenv("KORVO_NVIM_SCENARIO")
  local ok, out, why = pcall(require("korvo_test.driver").run, path, {
    korvo = os.getenv("KORVO_NVIM_KORVO"), transport = os.getenv("KORVO_NVIM_TRANSPORT"),
  })
  local status = 0
  if not ok then
    io.stderr:write("run-scenario: " .. tostring(out) .. "\n")
    status = 2
  elseif not out then
    io.stderr:write("run-scenario: not run through Neovim: " .. why .. "\n")
    status = 77
  else
    local dest = os.getenv("KORVO_NVIM_OUTPUT")
    local f = dest and dest ~= "" and assert(io.open(dest, "wb")) or io.stdout
    f:write(out)
    if f ~= io.stdout then f:close() else f:flush() end
  end
  vim.cmd((status == 0 and "qall!") or ("cquit " .. status))
end

return M
