-- The shared-region transport (docs/hosting.md "The shared-region
-- transport", version 1), beside the socket, through LuaJIT's FFI: a sealed
-- memory file, mapped; frames copied in and out of its two areas; the
-- sequence and state words read and written through libatomic, since
-- LuaJIT has no atomics of its own and may keep a plain load out of a loop.
local ok_ffi, ffi = pcall(require, "ffi")
local uv = require("korvo.uv")
local frame = require("korvo.frame")
local M = {}
M.__index = M

local C, atomic
local seq_cst = 5

local HEADER, REQUEST_AREA, AREA = 320, 4096, 1024 * 1024
local SIZE = REQUEST_AREA + 2 * AREA
-- Word offsets, in 32-bit words from the region's start.
local W = { magic = 0, version = 1, size = 2, req_off = 3, req_cap = 4, ans_off = 5, ans_cap = 6,
  attached = 7, req_seq = 16, req_len = 17, ans_seq = 32, ans_len = 33,
  editor_state = 48, editor_cpu = 49, program_state = 64, program_cpu = 65 }
local RUNNING, SLEEPING = 1, 0
local SPIN_US, WOKEN_SPIN_US, SLEEP_MS = 50, 1000, 50
local SYS_futex, FUTEX_WAIT, FUTEX_WAKE = 202, 0, 1

local function load_ffi()
  if C then return true end
  if not ok_ffi then return false end
  ffi.cdef([[
    int memfd_create(const char *name, unsigned int flags);
    int ftruncate(int fd, int64_t length);
    int fcntl(int fd, int cmd, ...);
    void *mmap(void *addr, size_t length, int prot, int flags, int fd, int64_t offset);
    int munmap(void *addr, size_t length);
    int close(int fd);
    long syscall(long number, ...);
    int sched_getcpu(void);
    int sched_yield(void);
    struct korvo_timespec { long tv_sec; long tv_nsec; };
    uint32_t __atomic_load_4(const volatile void *ptr, int order);
    void __atomic_store_4(volatile void *ptr, uint32_t value, int order);
  ]])
  local ok, lib = pcall(ffi.load, "atomic")
  if not ok then ok, lib = pcall(ffi.load, "libatomic.so.1") end
  if not ok then return false end
  C, atomic = ffi.C, lib
  return true
end

-- Whether this Neovim can offer the region: LuaJIT's FFI and libatomic.
function M.available(link)
  return jit ~= nil and link.raw and load_ffi()
end

-- Makes the sealed, mapped region for one run beside the socket link.
function M.new(link)
  local fd = C.memfd_create("korvo-link", 1 + 2) -- MFD_CLOEXEC | MFD_ALLOW_SEALING
  if fd < 0 then return nil end
  if C.ftruncate(fd, SIZE) ~= 0
    or C.fcntl(fd, 1033, ffi.cast("int", 2 + 4 + 1)) ~= 0 then -- F_ADD_SEALS: shrink, grow, seal
    C.close(fd)
    return nil
  end
  local base = C.mmap(nil, SIZE, 3, 1, fd, 0) -- PROT_READ|PROT_WRITE, MAP_SHARED
  if ffi.cast("intptr_t", base) == -1 then C.close(fd); return nil end
  local self = setmetatable({ fd = fd, base = ffi.cast("uint8_t *", base), words = ffi.cast("uint32_t *", base), link = link,
    expected = 1, from_region = false, closed = false, fault = nil, peer_woken = false,
    state_stored = -1, cpu_stored = -1 }, M)
  ffi.copy(base, "KLSR", 4)
  local w = self.words
  w[W.version], w[W.size] = 1, SIZE
  w[W.req_off], w[W.req_cap] = REQUEST_AREA, AREA
  w[W.ans_off], w[W.ans_cap] = REQUEST_AREA + AREA, AREA
  self:set_state(RUNNING)
  return self
end

local function addr(self, word) return self.words + word end
local function load(self, word) return atomic.__atomic_load_4(addr(self, word), seq_cst) end
local function store(self, word, v) atomic.__atomic_store_4(addr(self, word), v, seq_cst) end

-- The state and CPU words are stored only when they change: the program
-- reads them as it spins, and a store of the same value would still take
-- the cache line away from it.
function M:set_state(state)
  if state ~= self.state_stored then store(self, W.editor_state, state); self.state_stored = state end
  local cpu = C.sched_getcpu()
  if cpu ~= self.cpu_stored then store(self, W.editor_cpu, cpu); self.cpu_stored = cpu end
end

-- The child has its copy of the descriptor; the mapping stays.
function M:after_spawn()
  C.close(self.fd)
  self.fd = nil
end

local function now_us() return uv.hrtime() / 1000 end

function M:attached()
  if not self.is_attached then self.is_attached = load(self, W.attached) == 1 end
  return self.is_attached
end

-- A request frame from the region or the socket; nil; or nil and a fault.
function M:take()
  if self.closed then return nil, self.fault end
  local link = self.link
  if link.input ~= "" or link.closed then
    self.from_region = false
    return link:take()
  end
  if not self:attached() then return nil end
  local seq = load(self, W.req_seq)
  if seq == self.expected then
    local len = load(self, W.req_len)
    if len > AREA or len > frame.max_frame then return nil, "frame larger than 1 MiB" end
    self.from_region = true
    self.expected = self.expected + 1
    return ffi.string(self.base + REQUEST_AREA, len)
  elseif seq ~= self.expected - 1 then
    return nil, "request sequence out of turn"
  end
  return nil
end

function M:is_closed() return self.closed or self.link:is_closed() end
function M:fault_text() return self.fault or self.link:fault_text() end

function M:send(bytes)
  if not self.from_region then return self.link:send(bytes) end
  if #bytes > AREA then return false end
  ffi.copy(self.base + REQUEST_AREA + AREA, bytes, #bytes)
  store(self, W.ans_len, #bytes)
  store(self, W.ans_seq, self.expected - 1)
  if load(self, W.program_state) == SLEEPING then
    C.syscall(SYS_futex, ffi.cast("void *", addr(self, W.ans_seq)), ffi.cast("int", FUTEX_WAKE),
      ffi.cast("int", 1), nil, nil, ffi.cast("int", 0))
    self.peer_woken = true
  end
  return true
end

-- The socket turned readable or hung up: the program has gone or speaks
-- the socket link.
local function socket_stirs(self)
  self.link:pump()
  return self.link:ready()
end

local function sleep_on(self, word, seen, ms)
  local ts = ffi.new("struct korvo_timespec", 0, ms * 1000000)
  C.syscall(SYS_futex, ffi.cast("void *", addr(self, word)), ffi.cast("int", FUTEX_WAIT),
    ffi.cast("int", seen), ts, nil, ffi.cast("int", 0))
end

-- Waits for the next request (docs/hosting.md "Waiting and waking"): a
-- bounded spin while the program runs, then a futex sleep of at most 50 ms,
-- after which the socket is looked at and Neovim's own events are let in
-- (so ^C and a resize are seen). Returns like vim.wait.
local function arrived(self) return load(self, W.req_seq) ~= self.expected - 1 end

function M:wait(ms)
  if not self:attached() then return self.link:wait(math.min(ms, 10)) end
  local deadline = uv.now() + ms
  -- Spin: a peer that this side has just woken is about to run.
  local start = now_us()
  local woken = self.peer_woken
  self.peer_woken = false
  while true do
    if arrived(self) then return true end
    local t = now_us() - start
    local peer_running = load(self, W.program_state) == RUNNING
    if woken and not peer_running and t < WOKEN_SPIN_US then
      -- still waking up
    elseif woken and peer_running then
      woken, start = false, now_us()
    elseif not peer_running or t >= SPIN_US then
      break
    end
    if load(self, W.program_cpu) == C.sched_getcpu() then C.sched_yield() end
  end
  while true do
    self:set_state(SLEEPING)
    local seen = load(self, W.req_seq)
    if seen ~= self.expected - 1 then self:set_state(RUNNING); return true end
    sleep_on(self, W.req_seq, seen, SLEEP_MS)
    self:set_state(RUNNING)
    if arrived(self) then return true end
    if socket_stirs(self) then return true end
    local ok, why = self.link.let_events_in()
    if not ok then return false, why end
    if uv.now() >= deadline then return false, -1 end
  end
end

-- Closes on purpose: the socket first, then a wake-up on the answer
-- sequence so that the program notices at once.
function M:close()
  if self.closed then return end
  self.closed = true
  self.link:close()
  if self.base ~= nil then
    C.syscall(SYS_futex, ffi.cast("void *", addr(self, W.ans_seq)), ffi.cast("int", FUTEX_WAKE),
      ffi.cast("int", 0x7fffffff), nil, nil, ffi.cast("int", 0))
    C.munmap(self.base, SIZE)
    self.base = nil
  end
  if self.fd then C.close(self.fd); self.fd = nil end
end

return M
