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
function M.decode_request(s)
  local size, fault = M.request_size(s)
  if not size then return nil, fault or "link closed in the middle of a frame" end
  if size ~= #s then return nil, "bytes after the frame" end
  local regs = {}
  for i = 1, 11 do regs[M.regs[i]] = word(s, 5 + 2 * (i - 1)) end
  local inputs, windows = {}, {}
  local at = M.header_size + 1
  for i = 1, word(s, 27) do
    local seg, off, len = word(s, at), word(s, at + 2), word(s, at + 4)
    local ok, why = inside_transfer(seg, off, len)
    if not ok then return nil, why end
    inputs[i] = { seg, off, len, s:sub(at + 6, at + 5 + len) }
    at = at + 6 + len
  end
  for i = 1, word(s, 29) do
    local seg, off, len = word(s, at), word(s, at + 2), word(s, at + 4)
    local ok, why = inside_transfer(seg, off, len)
    if not ok then return nil, why end
    windows[i] = { seg, off, len }
    at = at + 6
  end
  return { regs = regs, inputs = inputs, windows = windows }
end

local function put_word(parts, v)
  v = v % 65536
  parts[#parts + 1] = char(v % 256, floor(v / 256))
end

-- Encodes an answer: the registers (a table by name) and blocks, each
-- { seg, off, bytes }.
function M.encode_answer(regs, blocks)
  local parts = { "KA" }
  put_word(parts, 1)
  for i = 1, 11 do put_word(parts, regs[M.regs[i]] or 0) end
  put_word(parts, #blocks)
  for _, b in ipairs(blocks) do
    put_word(parts, b[1]); put_word(parts, b[2]); put_word(parts, #b[3])
    parts[#parts + 1] = b[3]
  end
  local s = concat(parts)
  if #s > M.max_frame then return nil, "answer larger than 1 MiB" end
  return s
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
