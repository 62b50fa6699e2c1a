-- A run through Neovim written as the stand-in writes its transcripts
-- (docs/scenario.md "The transcript").
local frame = require("korvo.frame")
local services = require("korvo.services")
local text = require("korvo.text")
local M = {}

local floor = math.floor
local function lo(v) return v % 256 end
local function hi(v) return floor(v / 256) % 256 end
local function signed(v) return v >= 32768 and v - 65536 or v end

-- A text of the editor's as UTF-8, control bytes as \xNN.
function M.shown(s)
  local u = text.shown(s)
  return (u:gsub("[%z\1-\31\127]", function(c) return string.format("\\x%02X", c:byte()) end))
end

local function q(s) return '"' .. M.shown(s) .. '"' end
local function ch(v)
  if v >= 32 and v < 127 then return "'" .. string.char(v) .. "'" end
  return tostring(v)
end
local function addr(seg, off) return string.format("%04X:%04X", seg, off) end

local function written(blocks)
  local b = blocks and blocks[1]
  if not b then return "" end
  return q((b[3]:gsub("%z.*$", "")))
end

local function le(s, i) return s:byte(i) + s:byte(i + 1) * 256 end

-- The request part and the answer part of one request's line.
local function describe(req, regs, blocks)
  local r = req.sent or req.regs
  local name = services.name(req)
  local at = function() return q(frame.text_at(req, r.ES, r.DX)) end
  local win = function() return addr(r.ES, r.DX) .. "/" .. (frame.window_at(req, r.ES, r.DX) or 0) end
  local a = regs
  if name == "presence" then
    return string.format("presence CH=%s CL=%s BX=%04Xh", ch(hi(r.CX)), ch(lo(r.CX)), r.BX),
      a and string.format("AH=%s AL=%s BL=%d BH=%d", ch(hi(a.AX)), ch(lo(a.AX)), lo(a.BX), hi(a.BX))
  elseif name == "YMSVC_FInfo" then
    return string.format("YMSVC_FInfo DL=%s DH=%s", ch(lo(r.DX)), ch(hi(r.DX))),
      a and string.format("CL=%d CH=%d DX=%d ES:BX=%s %s", lo(a.CX), hi(a.CX), signed(a.DX), addr(a.ES, a.BX), written(blocks))
  elseif name == "YMSVC_Screen" then return "YMSVC_Screen BH=" .. hi(r.BX), "done"
  elseif name == "YMSVC_Pause" then return "YMSVC_Pause DX=" .. r.DX, "done"
  elseif name == "YMSVC_Mark" or name == "YMSVC_Jump" then
    return string.format("%s DX=%d CX=%d", name, signed(r.DX), signed(r.CX)), "done"
  elseif name == "YMSVC_SGetS" then
    local b = frame.bytes_at(req, r.ES, r.DX, 14)
    if not b then return "YMSVC_SGetS ES:DX=" .. addr(r.ES, r.DX), a and ("DX=" .. signed(a.DX)) end
    local dseg, doff = le(b, 7), le(b, 5)
    local head = string.format("YMSVC_SGetS prompt=%s dest=%s/%d capacity=%d width=%d kind=%d",
      q(frame.text_at(req, le(b, 3), le(b, 1))), addr(dseg, doff), frame.window_at(req, dseg, doff) or 0,
      le(b, 9), le(b, 11), le(b, 13))
    local ans = a and ("DX=" .. signed(a.DX))
    if ans and blocks and blocks[1] then ans = ans .. " " .. written(blocks) end
    return head, ans
  elseif name == "YMSVC_Macro" then
    return "YMSVC_Macro ES:DX=" .. at(), "done"
  elseif name == "YMSVC_Msg" then return string.format("YMSVC_Msg CX=%d ES:DX=%s", r.CX, at()), "done"
  elseif name == "YMSVC_Word" then return "YMSVC_Word ES:DX=" .. win(), written(blocks)
  elseif name == "YMSVC_Yumo" then return "YMSVC_Yumo ES:DX=" .. at(), a and ("BX=" .. signed(a.BX))
  elseif name == "YMSVC_Fn16h" then
    return "YMSVC_Fn16h CX=" .. r.CX, a and string.format("BX=%d DX=%d", a.BX, a.DX)
  elseif name == "YMSVC_GetLine" then
    return string.format("YMSVC_GetLine CX=%d ES:DX=%s", signed(r.CX), win()), written(blocks)
  elseif name == "YMSVC_FOpen" then
    return string.format("YMSVC_FOpen CL=%d ES:DX=%s", lo(r.CX), at()), a and ("BX=" .. signed(a.BX))
  end
  return string.format("unknown BL=%d BH=%d", lo(r.BX), hi(r.BX)), "registers unchanged"
end

function M.request_line(n, req, regs, blocks, note)
  local head, ans = describe(req, regs, blocks)
  local line = "#" .. n .. " " .. head .. " => " .. (regs and ans or "link closed")
  if note then line = line .. " ; " .. note end
  return line
end

-- Korvo's output, each line after "| ", bytes that are no UTF-8 as \xNN.
-- A file's lines in the disk section are shown as the editor's texts are,
-- a backslash as itself.
function M.output_lines(bytes, as_texts)
  local out = {}
  if bytes == "" then return out end
  local last_nl = bytes:sub(-1) == "\n"
  for line in (last_nl and bytes or bytes .. "\n"):gmatch("(.-)\n") do
    if not as_texts then line = line:gsub("\\", "\\\\") end
    line = line:gsub("[%z\1-\8\11-\31\127]", function(c) return string.format("\\x%02X", c:byte()) end)
    if not text.valid_utf8(line) then
      line = line:gsub("[\128-\255]", function(c) return string.format("\\x%02X", c:byte()) end)
    end
    out[#out + 1] = "| " .. line
  end
  if not last_nl then out[#out] = out[#out] .. " (no newline at end)" end
  return out
end

return M
