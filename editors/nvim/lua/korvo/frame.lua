-- The link's frames (docs/hosting.md "Frames"): a request frame read and
-- checked whole before anything acts on it, and an answer frame built from
-- registers and blocks. A frame that breaks the page is a fault string; the
-- caller closes the link on it.
local M = {}

local byte, char, concat = string.byte, string.char, table.concat
local floor = math.floor

M.max_frame = 1024 * 1024
M.transfer_segment = 0x8000
M.header_size = 30 -- magic, version, 11 registers, two counts

-- Register order of the frames.
M.regs = { "AX", "BX", "CX", "DX", "SI", "DI", "carry", "ES", "CS", "SS", "DS" }

local function word(s, i)
  local lo, hi = byte(s, i, i + 1)
  return lo + hi * 256
end
M.word = word

-- Size of the request frame that starts s, once enough of it is there to
-- tell; nil while more bytes are needed, or nil and a fault.
function M.request_size(s)
  local n = #s
  if n < M.header_size then
    if n >= 2 and s:sub(1, 2) ~= "KQ" then return nil, "wrong magic" end
    return nil
  end
  if s:sub(1, 2) ~= "KQ" then return nil, "wrong magic" end
  if word(s, 3) ~= 1 then return nil, "wrong version" end
  local inputs, outputs = word(s, 27), word(s, 29)
  local at = M.header_size + 1
  for _ = 1, inputs do
    if n < at + 5 then return nil end
    at = at + 6 + word(s, at + 4)
    if at - 1 > M.max_frame then return nil, "frame larger than 1 MiB" end
  end
  local size = at - 1 + 6 * outputs
  if size > M.max_frame then return nil, "frame larger than 1 MiB" end
  if n < size then return nil end
  return size
end

local function inside_transfer(seg, off, len)
  if off + len > 65536 then return false, "block out of bounds" end
  if seg ~= M.transfer_segment then return false, "block outside the transfer segment" end
  return true
end

-- Decodes a whole request frame of exactly its size: { regs = {...},
-- inputs = { {seg, off, len, data} }, windows = { {seg, off, len} } }.
-- One pass over the frame; every block is checked before anything acts.
function M.decode_request(s)
  local n = #s
  if n < M.header_size then
    if n >= 2 and s:sub(1, 2) ~= "KQ" then return nil, "wrong magic" end
    return nil, "link closed in the middle of a frame"
  end
  local k, q, v1, v2, ax1, ax2, bx1, bx2, cx1, cx2, dx1, dx2, si1, si2, di1, di2, c1, c2,
    es1, es2, cs1, cs2, ss1, ss2, ds1, ds2, i1, i2, o1, o2 = byte(s, 1, 30)
  if k ~= 75 or q ~= 81 then return nil, "wrong magic" end
  if v1 ~= 1 or v2 ~= 0 then return nil, "wrong version" end
  local regs = { AX = ax1 + ax2 * 256, BX = bx1 + bx2 * 256, CX = cx1 + cx2 * 256, DX = dx1 + dx2 * 256,
    SI = si1 + si2 * 256, DI = di1 + di2 * 256, carry = c1 + c2 * 256, ES = es1 + es2 * 256,
    CS = cs1 + cs2 * 256, SS = ss1 + ss2 * 256, DS = ds1 + ds2 * 256 }
  local inputs, windows = {}, {}
  local at = M.header_size + 1
  for i = 1, i1 + i2 * 256 do
    if at + 5 > n then return nil, "link closed in the middle of a frame" end
    local a1, a2, b1, b2, l1, l2 = byte(s, at, at + 5)
    local seg, off, len = a1 + a2 * 256, b1 + b2 * 256, l1 + l2 * 256
    local ok, why = inside_transfer(seg, off, len)
    if not ok then return nil, why end
    if at + 5 + len > n then return nil, "link closed in the middle of a frame" end
    inputs[i] = { seg, off, len, s:sub(at + 6, at + 5 + len) }
    at = at + 6 + len
  end
  for i = 1, o1 + o2 * 256 do
    if at + 5 > n then return nil, "link closed in the middle of a frame" end
    local a1, a2, b1, b2, l1, l2 = byte(s, at, at + 5)
    local seg, off, len = a1 + a2 * 256, b1 + b2 * 256, l1 + l2 * 256
    local ok, why = inside_transfer(seg, off, len)
    if not ok then return nil, why end
    windows[i] = { seg, off, len }
    at = at + 6
  end
  if at - 1 ~= n then return nil, "bytes after the frame" end
  return { regs = regs, inputs = inputs, windows = windows }
end

local function lohi(v)
  v = v % 65536
  return v % 256, floor(v / 256)
end

-- Encodes an answer: the registers (a table by name) and blocks, each
-- { seg, off, bytes }.
function M.encode_answer(regs, blocks)
  local a1, a2 = lohi(regs.AX or 0)
  local b1, b2 = lohi(regs.BX or 0)
  local c1, c2 = lohi(regs.CX or 0)
  local d1, d2 = lohi(regs.DX or 0)
  local s1, s2 = lohi(regs.SI or 0)
  local e1, e2 = lohi(regs.DI or 0)
  local f1, f2 = lohi(regs.carry or 0)
  local g1, g2 = lohi(regs.ES or 0)
  local h1, h2 = lohi(regs.CS or 0)
  local j1, j2 = lohi(regs.SS or 0)
  local k1, k2 = lohi(regs.DS or 0)
  local count = #blocks
  local head = char(75, 65, 1, 0, a1, a2, b1, b2, c1, c2, d1, d2, s1, s2, e1, e2, f1, f2,
    g1, g2, h1, h2, j1, j2, k1, k2, count % 256, floor(count / 256))
  if count == 0 then return head end
  local parts = { head }
  for _, b in ipairs(blocks) do
    local x1, x2 = lohi(b[1])
    local y1, y2 = lohi(b[2])
    local z1, z2 = lohi(#b[3])
    parts[#parts + 1] = char(x1, x2, y1, y2, z1, z2)
    parts[#parts + 1] = b[3]
  end
  local out = concat(parts)
  if #out > M.max_frame then return nil, "answer larger than 1 MiB" end
  return out
end

-- The NUL-terminated text at a far address, read from the request's input
-- blocks; an address that no block holds reads as an empty text.
function M.text_at(req, seg, off)
  local linear = seg * 16 + off
  for _, b in ipairs(req.inputs) do
    local start = b[1] * 16 + b[2]
    if linear >= start and linear < start + b[3] then
      local from = linear - start + 1
      local nul = b[4]:find("\0", from, true)
      return b[4]:sub(from, (nul or (b[3] + 1)) - 1), true
    end
  end
  return "", false
end

-- Raw bytes at a far address (the string-input request block).
function M.bytes_at(req, seg, off, len)
  local linear = seg * 16 + off
  for _, b in ipairs(req.inputs) do
    local start = b[1] * 16 + b[2]
    if linear >= start and linear + len <= start + b[3] then
      return b[4]:sub(linear - start + 1, linear - start + len)
    end
  end
  return nil
end

-- The output window that starts at a far address: its capacity, or nil.
function M.window_at(req, seg, off)
  local linear = seg * 16 + off
  for _, w in ipairs(req.windows) do
    local start = w[1] * 16 + w[2]
    if linear >= start and linear < start + w[3] then return start + w[3] - linear end
  end
  return nil
end

return M
