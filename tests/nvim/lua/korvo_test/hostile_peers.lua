-- Hostile programs in korvo's place (tests/nvim/hostile_peer.cpp), through
-- the real plugin over each transport: each run must end soon with a line
-- that names what was wrong, Neovim must hold no more than a frame's worth
-- of what was sent, and a sound run must follow in the same Neovim.
local uv = require("korvo.uv")
local run_mod = require("korvo.run")
local kit = require("korvo_test.kit")
local check = kit.check
local M = {}

-- The most this Neovim's resident memory has been, in KiB.
local function peak_kib()
  for line in io.lines("/proc/self/status") do
    local kib = line:match("^VmHWM:%s+(%d+)")
    if kib then return tonumber(kib) end
  end
  return 0
end

-- Mode of the hostile program, transport, and what the run's end must say.
local cases = {
  { "zeros", "socket", "wrong magic" },
  { "zeros", "shared", "wrong magic" },
  { "oversize", "socket", "frame larger than 1 MiB" },
  { "oversize", "shared", "frame larger than 1 MiB" },
  { "unread", "socket", "the program reads no answers" },
  { "region-length", "shared", "request length 1048577 over the request area of 1048576 bytes" },
  { "region-zeros", "shared", "wrong magic" },
}

-- The socket read through the event loop, as a Neovim without the FFI
-- reads it: the same floods must be refused from the pieces gathered.
local function event_loop_case(peer, mode, says)
  local what = mode .. " through the event loop"
  local link = require("korvo.transport.socket").new({ event_loop = true })
  local handle = uv.spawn(peer, { args = { mode }, stdio = { nil, nil, nil, link.child_fd } }, function() end)
  link:start()
  local started = uv.now()
  vim.wait(10000, function() return link:ready() end, 10)
  local _, fault = link:take()
  check(uv.now() - started < 10000, what .. ": took " .. (uv.now() - started) .. " ms")
  check(fault ~= nil and fault:find(says, 1, true) ~= nil, what .. ": " .. tostring(fault))
  link:close()
  if handle then handle:kill("sigkill"); handle:close() end
end

function M.main(bin)
  local tmp = kit.scratch("korvo-hostile")
  kit.write(tmp .. "/a.c", "int alpha;\n")
  local peer = bin .. "/korvo_hostile_peer"
  local start_kib = peak_kib()
  for _, case in ipairs(cases) do
    local mode, transport, says = case[1], case[2], case[3]
    local what = mode .. " over the " .. transport
    local r, ms = kit.run({ dir = tmp, bin = bin, korvo = peer, options = mode, transport = transport })
    check(ms < 10000, what .. ": the run took " .. ms .. " ms")
    check((r.link_end or ""):find(says, 1, true) ~= nil, what .. ": the run ended with " .. tostring(r.link_end))
    check(run_mod.active == nil, what .. ": a run is still active")
    -- Growth bounded by what a frame may hold, not by what was sent.
    local grown = (peak_kib() - start_kib) / 1024
    check(grown < 50, what .. ": Neovim grew by " .. grown .. " MiB")
    kit.sound_run(tmp, bin, what)
  end
  for _, case in ipairs({ { "zeros", "wrong magic" }, { "oversize", "frame larger than 1 MiB" } }) do
    event_loop_case(peer, case[1], case[2])
    local grown = (peak_kib() - start_kib) / 1024
    check(grown < 50, case[1] .. " through the event loop: Neovim grew by " .. grown .. " MiB")
  end
  kit.sound_run(tmp, bin, "the event loop's floods")
  kit.finish(tmp)
end

return M
