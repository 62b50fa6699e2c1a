-- The socket link (docs/hosting.md "Starting the program"): a connected
-- pair of Unix stream sockets, the child's end handed over as descriptor 3.
--
-- With LuaJIT's FFI the host's end is read and written by plain system
-- calls from the main loop, and Neovim's own events are let in whenever the
-- link has been quiet for a while: a request then costs a read and a write,
-- not a turn of the event loop. Without the FFI, bytes are gathered by the
-- event loop's read callback (where nothing of the editor may be touched)
-- and the run's loop takes whole frames out.
--
-- What is held is bounded either way: a program that sends bytes without a
-- whole frame (a wrong magic, a frame larger than 1 MiB, or more than 1 MiB
-- with no frame's end) breaks the link at once. The raw mode reads into one
-- buffer of its own, which holds a frame of the largest size and a read
-- more; the event loop's pieces are kept in a list and joined once a frame
-- may be whole, never one onto another as they come.
local uv = require("korvo.uv")
local frame = require("korvo.frame")
local frame_size = require("korvo.transport.frame_size")
local M = {}
M.__index = M

local ok_ffi, ffi = pcall(require, "ffi")
local C
local function load_ffi()
  if C then return true end
  if not ok_ffi or not jit then return false end
  pcall(ffi.cdef, [[
    typedef long korvo_ssize_t;
    korvo_ssize_t read(int fd, void *buf, size_t count);
    void *memmove(void *dest, const void *src, size_t n);
    korvo_ssize_t write(int fd, const void *buf, size_t count);
    struct korvo_pollfd { int fd; short events; short revents; };
    int poll(struct korvo_pollfd *fds, unsigned long nfds, int timeout);
  ]])
  C = ffi.C
  return true
end

local POLLIN, POLLOUT = 1, 4
-- How long the link may be quiet before Neovim's events are let in.
local QUIET_MS = 20
local READ = 65536
-- The most the host holds from the socket: a whole frame of the largest
-- size and one read beyond it.
local HELD = frame.max_frame + READ
local FLOOD = "more than 1 MiB on the socket without a whole frame"

function M.new(opts)
  -- Both ends are made close-on-exec; the child's end reaches the child
  -- through the spawn's descriptor table only, so no other process that
  -- Neovim starts inherits the link.
  local fds, err = uv.socketpair("stream", 0, { nonblock = true }, nil)
  if not fds then return nil, "socketpair: " .. tostring(err) end
  local self = setmetatable({ host_fd = fds[1], child_fd = fds[2], closed = false, fault = nil,
    pieces = {}, held = 0, head = 0, tail = 0 }, M)
  if not (opts and opts.event_loop) and load_ffi() then
    self.raw = true
    -- Unread bytes are buf[head, tail).
    self.buf = ffi.new("uint8_t[?]", HELD)
    self.out = ffi.new("uint8_t[?]", frame.max_frame)
    self.pfd = ffi.new("struct korvo_pollfd[1]")
  else
    self.pipe = uv.new_pipe(false)
    self.pipe:open(fds[1])
  end
  return self
end

-- After the spawn: the parent lets go of the child's end and starts reading.
function M:start()
  uv.fs_close(self.child_fd)
  self.child_fd = nil
  if self.raw then return end
  self.pipe:read_start(function(err, data)
    if err then
      self.closed, self.fault = true, "read error on the link: " .. err
    elseif data then
      self.pieces[#self.pieces + 1] = data
      self.held = self.held + #data
      if self.held > HELD then
        -- The frame's own fault, when its bytes show one, names it best.
        local _, fault = frame.request_size(table.concat(self.pieces))
        self.closed, self.refused = true, fault or FLOOD
        self.pipe:read_stop()
      end
    else
      self.closed = true
    end
  end)
end

local function poll(self, events, ms)
  local p = self.pfd
  p[0].fd, p[0].events, p[0].revents = self.host_fd, events, 0
  return C.poll(p, 1, ms)
end

-- Reads what the socket holds without waiting (raw mode), as far as the
-- buffer has room: bytes already served are dropped from its front first.
function M:pump()
  if not self.raw or self.closed then return end
  if self.head > 0 then
    local left = self.tail - self.head
    if left > 0 then C.memmove(self.buf, self.buf + self.head, left) end
    self.head, self.tail = 0, left
  end
  while self.tail < HELD do
    local room = math.min(READ, HELD - self.tail)
    local n = tonumber(C.read(self.host_fd, self.buf + self.tail, room))
    if n > 0 then
      self.tail = self.tail + n
      if n < room then return end
    elseif n == 0 then
      self.closed = true
      return
    else
      local errno = ffi.errno()
      if errno == 11 then return end -- EAGAIN: nothing more now
      if errno ~= 4 then             -- EINTR: again
        self.closed, self.fault = true, "read error on the link: errno " .. errno
        return
      end
    end
  end
end

-- The event loop's pieces as one string, joined only when there are
-- several.
local function joined(self)
  local pieces = self.pieces
  if #pieces > 1 then
    local all = table.concat(pieces)
    self.pieces = { all }
    return all
  end
  return pieces[1] or ""
end

-- The size of the whole frame at the front of what is held, nil while it
-- is not whole yet, or nil and a fault.
local function front(self)
  local size, fault
  if self.raw then
    local n = self.tail - self.head
    if n == 0 then return nil end
    size, fault = frame_size.at(self.buf + self.head, n)
    if not size and not fault and n >= frame.max_frame then fault = FLOOD end
  else
    if self.held == 0 then return nil end
    size, fault = frame.request_size(joined(self))
    if not size and not fault and self.held >= frame.max_frame then fault = FLOOD end
  end
  return size, fault
end

function M:has_input()
  if self.raw then return self.tail > self.head end
  return self.held > 0
end

-- A whole request frame when one is there: a string, or (raw mode) a byte
-- pointer, nil and its size, valid until the next read of the socket; nil;
-- or nil and a fault.
function M:take()
  if self.refused then return nil, self.refused end
  if not self:has_input() then return nil end
  local size, fault = front(self)
  if fault then return nil, fault end
  if not size then
    if self.closed then return nil, self.fault or "link closed in the middle of a frame" end
    return nil
  end
  if self.raw then
    local p = self.buf + self.head
    self.head = self.head + size
    return p, nil, size
  end
  local f = joined(self)
  self.held = self.held - size
  if size == #f then
    self.pieces = {}
  else
    self.pieces = { f:sub(size + 1) }
    f = f:sub(1, size)
  end
  return f
end

function M:ready()
  if self.closed then return true end
  if not self:has_input() then return false end
  local size, fault = front(self)
  return size ~= nil or fault ~= nil
end

-- Neovim's events (^C, a resize, the child's output and exit); false and
-- -2 when ^C was typed.
local function let_events_in()
  local _, why = vim.wait(0, function() return false end)
  if why == -2 then return false, -2 end
  return true
end
M.let_events_in = let_events_in

-- Whether a frame is about to come without a wait of the kind below: never
-- on the socket, where the next frame needs a system call to be seen.
function M:arriving() return false end

-- Waits until a frame or the end of the link is there, at most ms
-- milliseconds; returns like vim.wait (false and -2 when ^C was typed).
function M:wait(ms)
  if not self.raw then
    return vim.wait(ms, function() return self:ready() end, 50)
  end
  -- The answer has just gone out, so the next request is not there yet:
  -- poll first, read once it is.
  local deadline = uv.now() + ms
  while true do
    local left = deadline - uv.now()
    if poll(self, POLLIN, math.max(0, math.min(left, QUIET_MS))) > 0 then
      self:pump()
      if self:ready() then return true end
    else
      local ok, why = let_events_in()
      if not ok then return false, why end
      if uv.now() >= deadline then return false, -1 end
    end
  end
end

function M:is_closed() return self.closed and not self:has_input() end
function M:fault_text() return self.fault end

-- An answer that the program does not take within this long is one it
-- will never take: Korvo reads each answer as soon as it is sent, and an
-- answer fills the socket's buffer only behind many unread ones.
local UNREAD_MS = 5000

-- Writes len bytes from the pointer p (raw mode). Neovim's events are let
-- in while the program does not read, so ^C ends the wait.
local function write_out(self, p, len)
  local at = 0
  local since
  while at < len do
    local n = tonumber(C.write(self.host_fd, p + at, len - at))
    if n > 0 then
      at, since = at + n, nil
    else
      local errno = ffi.errno()
      if errno == 11 then
        since = since or uv.now()
        if uv.now() - since >= UNREAD_MS then
          self.closed, self.refused = true, "the program reads no answers"
          return false
        end
        poll(self, POLLOUT, QUIET_MS)
        local ok = let_events_in()
        if not ok then
          self.closed, self.fault = true, "interrupted (^C)"
          return false
        end
      elseif errno ~= 4 then
        self.closed, self.fault = true, "write error on the link: errno " .. errno
        return false
      end
    end
  end
  return true
end

-- Writes bytes through the event loop (not raw mode): what the socket
-- does not take at once is queued there.
local function write_queued(self, bytes)
  local n = self.pipe:try_write(bytes)
  if n == #bytes then return true end
  if type(n) == "number" and n > 0 then bytes = bytes:sub(n + 1) end
  -- The queue holds whatever the program leaves unread: bounded as the
  -- raw mode's wait is.
  if self.pipe:get_write_queue_size() > frame.max_frame then
    self.closed, self.refused = true, "the program reads no answers"
    return false
  end
  self.pipe:write(bytes)
  return true
end

-- Sends an answer frame: whether it went out, and the fault when it cannot
-- be made (the link is then to close). In raw mode it is built in a buffer
-- of the link's and written from there.
function M:send_answer(regs, blocks)
  if not self.raw then
    local bytes, too_big = frame.encode_answer(regs, blocks)
    if not bytes then return false, too_big end
    if self.closed then return false end
    return write_queued(self, bytes)
  end
  local n, too_big = frame.encode_answer_into(self.out, frame.max_frame, regs, blocks)
  if not n then return false, too_big end
  if self.closed then return false end
  return write_out(self, self.out, n)
end

function M:close()
  if self.pipe then
    if not self.pipe:is_closing() then
      self.pipe:read_stop()
      self.pipe:close()
    end
  elseif self.host_fd then
    uv.fs_close(self.host_fd)
  end
  self.host_fd = nil
  if self.child_fd then uv.fs_close(self.child_fd); self.child_fd = nil end
  self.closed = true
end

return M
