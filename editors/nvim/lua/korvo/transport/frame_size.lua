-- Where a request frame ends (docs/hosting.md "Frames"), read through a
-- byte pointer (LuaJIT's FFI), for the transports that hold frames in
-- buffers of their own: a batch on the shared region, bytes gathered from
-- the socket. It reads only the header and the block headers, never the
-- blocks, and never past the n bytes given.
local frame = require("korvo.frame")
local M = {}

-- The frame's limits as korvo.frame states them, copied into locals for
-- the loop of every request.
local MAX_FRAME, HEADER = frame.max_frame, frame.header_size

local function word(p, o) return p[o] + p[o + 1] * 256 end

-- The size of the frame that starts at p, of which n bytes are there: a
-- number once it is known and whole; nil while more bytes are needed; or
-- nil and a fault as soon as the bytes there break the frame.
function M.at(p, n)
  if n >= 1 and p[0] ~= 75 then return nil, "wrong magic" end
  if n >= 2 and p[1] ~= 81 then return nil, "wrong magic" end
  if n < HEADER then return nil end
  if word(p, 2) ~= 1 then return nil, "wrong version" end
  local inputs, outputs = word(p, 26), word(p, 28)
  local at = HEADER
  for _ = 1, inputs do
    if at + 6 > n then return nil end
    at = at + 6 + word(p, at + 4)
    if at > MAX_FRAME then return nil, "frame larger than 1 MiB" end
  end
  local size = at + 6 * outputs
  if size > MAX_FRAME then return nil, "frame larger than 1 MiB" end
  if size > n then return nil end
  return size
end

return M
