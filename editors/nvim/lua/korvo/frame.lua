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

-- Bytes of a frame are read through a pointer where LuaJIT's FFI is
-- there: its compiler gives up on one call that returns all 30 header
-- bytes, and would run the decoding of every request interpreted.
local ok_ffi, ffi = pcall(require, "ffi")
local bytes_of = (ok_ffi and jit) and ffi.typeof("const uint8_t *") or nil
local header = bytes_of and ffi.new("uint8_t[28]") or nil

-- The 16-bit word at 0-based offset o of the frame.
local word_at
if bytes_of then
  word_at = function(p, o) return p[o] + p[o + 1] * 256 end
else
  word_at = function(s, o) local lo, hi = byte(s, o + 1, o + 2); return lo + hi * 256 end
end

local none = setmetatable({}, { __newindex = function() error("the empty block list is shared") end })
M.none = none

-- The len bytes at 0-based offset at of the frame, as a string.
local function bytes_at(p, s, at, len)
  if bytes_of then return ffi.string(p + at, len) end
  return s:sub(at + 1, at + len)
end

-- An input block is { seg, off, len, at }: at is the 0-based offset of its
-- bytes in the frame, which the request keeps (req.frame, and req.bytes
-- with the FFI) until the next frame is taken. Nothing is copied out of a
-- block until a service reads it: a pass of 100,000 hits sends a progress
-- line and two names a hit, and a string of each block would be garbage
-- at once.

-- Entries of a list of the request's, made once and reused for every
-- request (count of them in use; the rest of the list is cleared).
local function entries_of(req, key, pool_key, count)
  local list = req[key]
  if not list then
    list = {}
    req[key] = list
  end
  for i = #list, count + 1, -1 do list[i] = nil end
  local pool = req[pool_key]
  if not pool then
    pool = {}
    req[pool_key] = pool
  end
  for i = 1, count do
    local e = pool[i]
    if not e then
      e = {}
      pool[i] = e
    end
    list[i] = e
  end
  return list
end

-- Decodes a whole request frame of exactly its size, a string or (with the
-- FFI) a byte pointer and its size n: { regs = {...}, inputs = { {seg, off,
-- len, at} }, windows = { {seg, off, len} } }. One pass over the frame;
-- every block is checked before anything acts. The request is decoded
-- into req when given (a table the caller uses again for every request,
-- its registers and block lists too: new ones each time were most of what
-- a request left to the collector).
function M.decode_request(s, n, req)
  local p = s
  if type(s) == "string" then
    n = #s
    if bytes_of then p = bytes_of(s) end
  end
  if n < M.header_size then
    if n >= 2 and word_at(p, 0) ~= 0x514B then return nil, "wrong magic" end
    return nil, "link closed in the middle of a frame"
  end
  if word_at(p, 0) ~= 0x514B then return nil, "wrong magic" end
  if word_at(p, 2) ~= 1 then return nil, "wrong version" end
  req = req or { regs = {} }
  local regs = req.regs
  regs.AX, regs.BX, regs.CX, regs.DX = word_at(p, 4), word_at(p, 6), word_at(p, 8), word_at(p, 10)
  regs.SI, regs.DI, regs.carry, regs.ES = word_at(p, 12), word_at(p, 14), word_at(p, 16), word_at(p, 18)
  regs.CS, regs.SS, regs.DS = word_at(p, 20), word_at(p, 22), word_at(p, 24)
  local input_count, window_count = word_at(p, 26), word_at(p, 28)
  -- Most requests carry registers only: they share one empty list, which
  -- nothing writes to.
  local inputs = input_count > 0 and entries_of(req, "input_list", "input_pool", input_count) or none
  local windows = window_count > 0 and entries_of(req, "window_list", "window_pool", window_count) or none
  local at = M.header_size
  for i = 1, input_count do
    if at + 6 > n then return nil, "link closed in the middle of a frame" end
    local seg, off, len = word_at(p, at), word_at(p, at + 2), word_at(p, at + 4)
    local ok, why = inside_transfer(seg, off, len)
    if not ok then return nil, why end
    if at + 6 + len > n then return nil, "link closed in the middle of a frame" end
    local b = inputs[i]
    b[1], b[2], b[3], b[4] = seg, off, len, at + 6
    at = at + 6 + len
  end
  for i = 1, window_count do
    if at + 6 > n then return nil, "link closed in the middle of a frame" end
    local seg, off, len = word_at(p, at), word_at(p, at + 2), word_at(p, at + 4)
    local ok, why = inside_transfer(seg, off, len)
    if not ok then return nil, why end
    local w = windows[i]
    w[1], w[2], w[3] = seg, off, len
    at = at + 6
  end
  if at ~= n then return nil, "bytes after the frame" end
  req.inputs, req.windows, req.frame, req.bytes = inputs, windows, s, p
  return req
end

local order = M.regs

-- The 28 bytes before an answer's blocks.
local function answer_header(regs, count)
  if header then
    header[0], header[1], header[2], header[3] = 75, 65, 1, 0
    for i = 1, 11 do
      local v = (regs[order[i]] or 0) % 65536
      header[2 + 2 * i], header[3 + 2 * i] = v % 256, floor(v / 256)
    end
    header[26], header[27] = count % 256, floor(count / 256)
    return ffi.string(header, 28)
  end
  local parts = { "KA", char(1, 0) }
  for i = 1, 11 do
    local v = (regs[order[i]] or 0) % 65536
    parts[#parts + 1] = char(v % 256, floor(v / 256))
  end
  parts[#parts + 1] = char(count % 256, floor(count / 256))
  return concat(parts)
end

local function lohi(v)
  v = v % 65536
  return v % 256, floor(v / 256)
end

-- Integer operations where LuaJIT has them: cheaper than % and floor on
-- its doubles, and an answer writes thirteen words and more.
local band, rshift = bit and bit.band, bit and bit.rshift

local function put_word(out, at, v)
  out[at], out[at + 1] = band(v, 0xFF), band(rshift(v, 8), 0xFF)
end

-- Writes an answer (as encode_answer below) into out, a byte pointer with
-- room for cap bytes, with the FFI only: a frame built there and copied
-- out by the transport leaves no string per answer to the collector.
-- Returns its size, or nil and a fault.
function M.encode_answer_into(out, cap, regs, blocks)
  local count = #blocks
  local size = 28
  for i = 1, count do size = size + 6 + #blocks[i][3] end
  if size > M.max_frame or size > cap then return nil, "answer larger than 1 MiB" end
  out[0], out[1], out[2], out[3] = 75, 65, 1, 0
  -- In the order of M.regs.
  put_word(out, 4, regs.AX or 0); put_word(out, 6, regs.BX or 0); put_word(out, 8, regs.CX or 0)
  put_word(out, 10, regs.DX or 0); put_word(out, 12, regs.SI or 0); put_word(out, 14, regs.DI or 0)
  put_word(out, 16, regs.carry or 0); put_word(out, 18, regs.ES or 0); put_word(out, 20, regs.CS or 0)
  put_word(out, 22, regs.SS or 0); put_word(out, 24, regs.DS or 0)
  put_word(out, 26, count)
  local at = 28
  for i = 1, count do
    local b = blocks[i]
    local data = b[3]
    put_word(out, at, b[1])
    put_word(out, at + 2, b[2])
    put_word(out, at + 4, #data)
    ffi.copy(out + at + 6, data, #data)
    at = at + 6 + #data
  end
  return at
end

-- Encodes an answer: the registers (a table by name) and blocks, each
-- { seg, off, bytes }.
function M.encode_answer(regs, blocks)
  local count = #blocks
  local head = answer_header(regs, count)
  if count == 0 then return head end
  if count == 1 then
    local b = blocks[1]
    local x1, x2 = lohi(b[1])
    local y1, y2 = lohi(b[2])
    local z1, z2 = lohi(#b[3])
    local out = head .. char(x1, x2, y1, y2, z1, z2) .. b[3]
    if #out > M.max_frame then return nil, "answer larger than 1 MiB" end
    return out
  end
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

-- The block of list (input blocks or output windows) that holds len bytes
-- at a linear address, and the offset of that address in it.
local function block_holding(list, linear, len)
  for _, b in ipairs(list) do
    local start = b[1] * 16 + b[2]
    if linear >= start and linear + len <= start + b[3] then return b, linear - start end
  end
  return nil
end

-- Where the NUL-terminated text at a far address lies in the request's
-- input blocks: its 0-based offset in the frame and its length, or nil
-- when no block holds the address.
local function text_place(req, seg, off)
  local b, at = block_holding(req.inputs, seg * 16 + off, 1)
  if not b then return nil end
  local from, stop = b[4] + at, b[4] + b[3]
  if bytes_of then
    local p = req.bytes
    local i = from
    while i < stop and p[i] ~= 0 do i = i + 1 end
    return from, i - from
  end
  local nul = req.frame:find("\0", from + 1, true)
  if not nul or nul > stop then nul = stop + 1 end
  return from, nul - 1 - from
end

-- The NUL-terminated text at a far address, read from the request's input
-- blocks; an address that no block holds reads as an empty text.
function M.text_at(req, seg, off)
  local from, len = text_place(req, seg, off)
  if not from then return "", false end
  return bytes_at(req.bytes, req.frame, from, len), true
end

-- The same text as a byte pointer into the frame and its length, valid
-- until the next frame is taken, with the FFI only (else nil): for a text
-- that is mostly never read as a string.
function M.text_span(req, seg, off)
  if not bytes_of then return nil end
  local from, len = text_place(req, seg, off)
  if not from then return nil end
  return req.bytes + from, len
end

-- Raw bytes at a far address (the string-input request block).
function M.bytes_at(req, seg, off, len)
  local b, at = block_holding(req.inputs, seg * 16 + off, len)
  if not b then return nil end
  return bytes_at(req.bytes, req.frame, b[4] + at, len)
end

-- The output window that starts at a far address: its capacity, or nil.
function M.window_at(req, seg, off)
  local w, at = block_holding(req.windows, seg * 16 + off, 1)
  return w and w[3] - at or nil
end

return M
