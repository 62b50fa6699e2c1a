-- Entry of tests/nvim/run-scenario: arguments come in KORVO_NVIM_* variables.
local M = {}

-- Resident and peak memory of this Neovim, in KiB.
local function memory()
  local f = io.open("/proc/self/status")
  if not f then return 0, 0 end
  local s = f:read("*a")
  f:close()
  return tonumber(s:match("VmRSS:%s*(%d+)")) or 0, tonumber(s:match("VmHWM:%s*(%d+)")) or 0
end

function M.main()
  local path = os.getenv("KORVO_NVIM_SCENARIO")
  -- KORVO_NVIM_QUICKFIX=0: no quickfix list after the run (benchmarks).
  if os.getenv("KORVO_NVIM_QUICKFIX") == "0" then vim.g.korvo_quickfix = false end
  local rss_start = memory()
  local ok, out, why = pcall(require("korvo_test.driver").run, path, {
    korvo = os.getenv("KORVO_NVIM_KORVO"), transport = os.getenv("KORVO_NVIM_TRANSPORT"),
    count_requests = os.getenv("KORVO_NVIM_COUNT") == "1",
  })
  local memory_file = os.getenv("KORVO_NVIM_MEMORY")
  if memory_file and memory_file ~= "" then
    local _, peak = memory()
    local m = assert(io.open(memory_file, "w"))
    m:write(rss_start, " ", peak, "\n")
    m:close()
  end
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
