-- The socket link (docs/hosting.md "Starting the program"): a connected
-- pair of Unix stream sockets, the child's end handed over as descriptor 3.
-- Bytes are gathered in the event loop's read callback, where nothing of
-- the editor may be touched; whole frames are taken out by the run's loop.
local uv = require("korvo.uv")
local frame = require("korvo.frame")
local M = {}
M.__index = M

function M.new()
  -- Both ends are made close-on-exec; the child's end reaches the child
  -- through the spawn's descriptor table only, so no other process that
  -- Neovim starts inherits the link.
  local fds, err = uv.socketpair("stream", 0, { nonblock = true }, nil)
  if not fds then return nil, "socketpair: " .. tostring(err) end
  local pipe = uv.new_pipe(false)
  pipe:open(fds[1])
  return setmetatable({ pipe = pipe, host_fd = fds[1], child_fd = fds[2], input = "", closed = false, fault = nil }, M)
end

-- After the spawn: the parent lets go of the child's end and starts reading.
function M:start()
  uv.fs_close(self.child_fd)
  self.child_fd = nil
  self.pipe:read_start(function(err, data)
    if err then
      self.closed, self.fault = true, "read error on the link: " .. err
    elseif data then
      self.input = self.input .. data
    else
      self.closed = true
    end
  end)
end

-- A whole request frame when one is there; nil; or nil and a fault.
function M:take()
  if self.input == "" then return nil end
  local size, fault = frame.request_size(self.input)
  if fault then return nil, fault end
  if not size then
    if self.closed then return nil, "link closed in the middle of a frame" end
    return nil
  end
  local f = self.input:sub(1, size)
  self.input = self.input:sub(size + 1)
  return f
end

function M:ready()
  if self.closed then return true end
  if self.input == "" then return false end
  local size, fault = frame.request_size(self.input)
  return size ~= nil or fault ~= nil
end

-- Waits in the event loop until a frame or the end of the link is there,
-- at most ms milliseconds; false and -2 when ^C was typed.
function M:wait(ms)
  return vim.wait(ms, function() return self:ready() end, 50)
end

function M:is_closed() return self.closed and self.input == "" end
function M:fault_text() return self.fault end

function M:send(bytes)
  if self.closed then return false end
  local n = self.pipe:try_write(bytes)
  if n == #bytes then return true end
  if type(n) == "number" and n > 0 then bytes = bytes:sub(n + 1) end
  self.pipe:write(bytes)
  return true
end

function M:close()
  if not self.pipe:is_closing() then
    self.pipe:read_stop()
    self.pipe:close()
  end
  if self.child_fd then uv.fs_close(self.child_fd); self.child_fd = nil end
  self.closed = true
end

return M
