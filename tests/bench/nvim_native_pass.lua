-- One timed pass in headless Neovim for tests/bench/nvim_native_bench.sh:
-- the files of the pass open as buffers, then either Korvo through the
-- plugin (shared region, its quickfix list on) or Neovim doing the same
-- job itself (cgetfile, then an extmark with a sign and a line highlight
-- per hit). Writes the seconds the job took, after the files were opened,
-- to the file named by KORVO_BENCH_OUT; any check that fails ends Neovim
-- with status 1.
local api, uv = vim.api, vim.loop
local M = {}

local function marks_in(ns)
  local n = 0
  for _, buf in ipairs(api.nvim_list_bufs()) do
    n = n + #api.nvim_buf_get_extmarks(buf, ns, 0, -1, {})
  end
  return n
end

function M.main(how, dir, hits, korvo)
  vim.cmd("cd " .. dir)
  for _, name in ipairs(vim.fn.glob("src/*.c", false, true)) do vim.cmd("edit " .. name) end
  local ns, start = nil, uv.hrtime()
  if how == "korvo" then
    local run = require("korvo.run").run({ options = "", korvo = korvo, replay = { "result", "src/*.c" },
      env = vim.tbl_extend("force", vim.fn.environ(), { PATH = dir .. "/bin:/usr/bin:/bin", TMP = dir .. "/tmp",
        KORVO = "benchhits" }), transport = "shared" })
    if run.exit_code ~= 0 then io.stderr:write("korvo: " .. tostring(run.link_end) .. "\n"); vim.cmd("cquit 1") end
    ns = require("korvo.marks").ns
  else
    vim.o.errorformat = "%f %l: %m"
    vim.cmd("cgetfile hits.txt")
    ns = api.nvim_create_namespace("native")
    for _, item in ipairs(vim.fn.getqflist()) do
      api.nvim_buf_set_extmark(item.bufnr, ns, item.lnum - 1, 0, { sign_text = ">>", line_hl_group = "Visual" })
    end
  end
  local seconds = (uv.hrtime() - start) / 1e9
  -- Checked once the time is taken: reading the list back costs as much
  -- as making it.
  local listed = vim.fn.getqflist({ size = 0 }).size
  if listed ~= hits then io.stderr:write("quickfix list of " .. listed .. "\n"); vim.cmd("cquit 1") end
  if marks_in(ns) ~= hits then io.stderr:write("marks: " .. marks_in(ns) .. "\n"); vim.cmd("cquit 1") end
  local out = io.open(os.getenv("KORVO_BENCH_OUT"), "w")
  out:write(string.format("%.6f\n", seconds))
  out:close()
  vim.cmd("qall!")
end

return M
