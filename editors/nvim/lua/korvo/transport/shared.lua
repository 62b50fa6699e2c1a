-- The shared-region transport (docs/hosting.md "The shared-region
-- transport", version 1), beside the socket, through LuaJIT's FFI: a sealed
-- memory file, mapped; frames copied in and out of its two areas; batches
-- of requests served in order and answered once.
--
-- The sequence and state words are read and written as plain 32-bit words,
-- which is sound on x86-64 alone, and there only with two rules kept:
-- * Every aligned 32-bit load and store is atomic there, and the machine
--   keeps loads in order with loads, stores with stores, and a store after
--   an earlier load: a plain load is an acquire load and a plain store a
--   release store. A plain load is all LuaJIT emits for one; it honours no
--   volatile, though, and takes a word it has already loaded from its
--   register again, even out of a loop, except across a call to C, which
--   may have written any memory. So every loop that waits for a word calls
--   C in every round (sched_getcpu, which the spin needs anyway).
-- * What a plain store does not give is the full barrier between storing a
--   word and reading the other side's: the machine may let that read pass
--   the store still in its buffer. A locked instruction is such a barrier,
--   and taking and giving back a mutex of the C library's runs one (POSIX
--   counts both among the calls that synchronise memory; a call of C is
--   also the point where LuaJIT reads memory again). So the two stores that
--   "Waiting and waking" makes sequentially consistent, with the read after
--   each, are a plain store, the mutex, and a plain load.
local ok_ffi, ffi = pcall(require, "ffi")
local uv = require("korvo.uv")
local frame = require("korvo.frame")
local frame_size = require("korvo.transport.frame_size")
local M = {}
M.__index = M

local C, fence_lock

local HEADER, REQUEST_AREA, AREA = 320, 4096, 1024 * 1024
local SIZE = REQUEST_AREA + 2 * AREA
-- Word offsets, in 32-bit words from the region's start.
local W = { magic = 0, version = 1, size = 2, req_off = 3, req_cap = 4, ans_off = 5, ans_cap = 6,
  attached = 7, capabilities = 8, req_seq = 16, req_len = 17, ans_seq = 32, ans_len = 33,
  editor_state = 48, editor_cpu = 49, program_state = 64, program_cpu = 65 }
assert(W.program_cpu * 4 < HEADER)
local RUNNING, SLEEPING = 1, 0
-- The capability word: this host takes batches.
local TAKES_BATCHES = 1
local SYS_futex, FUTEX_WAIT, FUTEX_WAKE = 202, 0, 1

-- The wait's times, those of the program and the stand-in (docs/hosting.md
-- "Waiting and waking"), in nanoseconds unless named otherwise.
local SPIN = 50000          -- spin while the program works on another CPU
local WOKEN_SPIN = 1000000  -- wait this long for a program just woken to run
local LATE_YIELD = 200000   -- a yield that took longer: another task had the CPU
local FIRST_PAUSE, LONGEST_PAUSE = 100000000, 1000000000
local SLEEP_MS = 50         -- the longest futex sleep
local FIRST_ATTACH_MS = 1   -- the first sleep before the program attaches

-- Why the region cannot be offered, or nil once everything it needs is
-- there.
local function load_ffi()
  if C then return nil end
  if not ok_ffi or not jit then return "this Neovim's Lua is not LuaJIT: it has no FFI" end
  if jit.os ~= "Linux" then return "the shared region needs Linux (memfd and futex), this is " .. jit.os end
  if jit.arch ~= "x64" then
    return "the shared region needs x86-64, whose plain 32-bit loads and stores are atomic; this is " .. jit.arch
  end
  local declared = pcall(ffi.cdef, [[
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
    int clock_gettime(int clock, struct korvo_timespec *now);
    typedef union { char bytes[64]; long align; } korvo_mutex;
    int pthread_mutex_init(korvo_mutex *mutex, const void *attributes);
    int pthread_mutex_lock(korvo_mutex *mutex);
    int pthread_mutex_unlock(korvo_mutex *mutex);
  ]])
  if not declared then return "the C library's functions could not be declared" end
  for _, name in ipairs({ "memfd_create", "sched_getcpu", "pthread_mutex_lock", "pthread_mutex_unlock" }) do
    if not pcall(function() return ffi.C[name] end) then return "the C library has no " .. name end
  end
  local lock = ffi.new("korvo_mutex")
  if ffi.C.pthread_mutex_init(lock, nil) ~= 0 then return "a mutex of the C library could not be made" end
  C, fence_lock = ffi.C, lock
  return nil
end

-- Whether this Neovim can offer the region, and when not, why not, in a
-- sentence for a person (:checkhealth shows it).
function M.available(link)
  local why = load_ffi()
  if why then return false, why end
  if not link.raw then return false, "the socket is read through the event loop, not the FFI" end
  return true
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
  local self = setmetatable({ fd = fd, base = ffi.cast("uint8_t *", base), words = ffi.cast("uint32_t *", base),
    link = link, expected = 1, from_region = false, closed = false, fault = nil, peer_woken = false,
    is_attached = false, left = false, attach_ms = FIRST_ATTACH_MS, state_stored = -1, cpu_stored = -1,
    request = ffi.new("uint8_t[?]", AREA), batch_at = 0, batch_left = 0, pause = 0, quiet_until = 0, clock = ffi.new("struct korvo_timespec"),
    timeout = ffi.new("struct korvo_timespec") }, M)
  ffi.copy(base, "KLSR", 4)
  local w = self.words
  w[W.version], w[W.size] = 1, SIZE
  w[W.req_off], w[W.req_cap] = REQUEST_AREA, AREA
  w[W.ans_off], w[W.ans_cap] = REQUEST_AREA + AREA, AREA
  w[W.capabilities] = TAKES_BATCHES
  -- Sleeping until the program has attached: this side then waits in the
  -- kernel, and the program's first request must wake it.
  self:set_state(SLEEPING)
  return self
end

local function addr(self, word) return self.words + word end
-- See the top of this file for why these plain accesses are atomic and
-- ordered as "Waiting and waking" asks.
local function load(self, word) return self.words[word] end
local function store(self, word, v) self.words[word] = v end
-- A full barrier: a locked instruction inside the C library.
local function fence()
  C.pthread_mutex_lock(fence_lock)
  C.pthread_mutex_unlock(fence_lock)
end
-- Sequentially consistent with the load after it: stored, then the fence.
local function store_fenced(self, word, v)
  self.words[word] = v
  fence()
end

local function now_ns(self)
  C.clock_gettime(1, self.clock) -- CLOCK_MONOTONIC
  return tonumber(self.clock.tv_sec) * 1e9 + tonumber(self.clock.tv_nsec)
end

local function note_cpu(self)
  local cpu = C.sched_getcpu()
  if cpu ~= self.cpu_stored then store(self, W.editor_cpu, cpu); self.cpu_stored = cpu end
  return cpu
end

-- The state and CPU words are stored only when they change: the program
-- reads them as it spins, and a store of the same value would still take
-- the cache line away from it. Sleeping is stored with the fence after it
-- (the read of the sequence word after it must not come first).
function M:set_state(state)
  note_cpu(self)
  if state ~= self.state_stored then
    if state == SLEEPING then store_fenced(self, W.editor_state, state) else store(self, W.editor_state, state) end
    self.state_stored = state
  end
end

-- The child has its copy of the descriptor; the mapping stays.
function M:after_spawn()
  C.close(self.fd)
  self.fd = nil
end

function M:attached()
  if not self.is_attached and load(self, W.attached) == 1 then
    self.is_attached = true
    self:set_state(RUNNING)
  end
  return self.is_attached
end

-- The next frame of the batch taken from the region (a byte pointer, nil
-- and its size), or nil and a fault.
local function next_of_batch(self)
  local p = self.request + self.batch_at
  local size, fault = frame_size.at(p, self.batch_left)
  if not size then
    self.batch_left = 0
    return nil, fault or "link closed in the middle of a frame"
  end
  self.batch_at, self.batch_left = self.batch_at + size, self.batch_left - size
  self.from_region = true
  return p, nil, size
end

-- A request frame from the region or the socket: a string, or a byte
-- pointer, nil and its size (the region's, copied into a buffer of this
-- side); nil; or nil and a fault.
-- A batch is served to its end before anything else. A request on the
-- socket is served there, whatever the region holds; one that comes before
-- the program has attached means it speaks the socket link, and the region
-- is no longer watched.
function M:take()
  if self.closed then return nil, self.fault end
  if self.batch_left > 0 then return next_of_batch(self) end
  local link = self.link
  if link:has_input() then
    if not self.is_attached then self.left = true end
    self.from_region = false
    return link:take()
  end
  if not self.left and self:attached() then
    local seq = load(self, W.req_seq)
    if seq == self.expected then
      local len = load(self, W.req_len)
      if len > AREA then
        return nil, "request length " .. len .. " over the request area of " .. AREA .. " bytes"
      end
      self.expected = self.expected + 1
      -- Copied out before anything reads it: the program may go on writing.
      ffi.copy(self.request, self.base + REQUEST_AREA, len)
      self.batch_at, self.batch_left = 0, len
      if len == 0 then return nil, "link closed in the middle of a frame" end
      return next_of_batch(self)
    elseif seq ~= self.expected - 1 then
      return nil, "request sequence out of turn"
    end
  end
  if link.closed then return link:take() end
  return nil
end

function M:is_closed() return self.closed or self.link:is_closed() end
function M:fault_text() return self.fault or self.link:fault_text() end

local function wake(self, word, count)
  C.syscall(SYS_futex, ffi.cast("void *", addr(self, word)), ffi.cast("int", FUTEX_WAKE),
    ffi.cast("int", count), nil, nil, ffi.cast("int", 0))
end

-- Publishes an answer, built in the answer area: frame and length first,
-- then the sequence word, the fence, and a look at the program's state.
-- The program stores sleeping before it reads the word again, so one side
-- always sees the other's store and no wake-up is lost. Only the last
-- frame of a batch is answered; the answers to the others are never read.
-- Returns like the socket's.
function M:send_answer(regs, blocks)
  if not self.from_region then return self.link:send_answer(regs, blocks) end
  if self.batch_left > 0 then return true end
  local n, too_big = frame.encode_answer_into(self.base + REQUEST_AREA + AREA, AREA, regs, blocks)
  if not n then return false, too_big end
  store(self, W.ans_len, n)
  store_fenced(self, W.ans_seq, self.expected - 1)
  if load(self, W.program_state) == SLEEPING then
    wake(self, W.ans_seq, 1)
    self.peer_woken = true
  end
  return true
end

-- The socket turned readable or hung up: the program has gone or speaks
-- the socket link. A read that finds nothing is the look without waiting.
local function socket_stirs(self)
  self.link:pump()
  return self.link:ready()
end

local function sleep_on(self, word, seen, ms)
  local ts = self.timeout
  ts.tv_sec, ts.tv_nsec = math.floor(ms / 1000), (ms % 1000) * 1000000
  C.syscall(SYS_futex, ffi.cast("void *", addr(self, word)), ffi.cast("int", FUTEX_WAIT),
    ffi.cast("int", seen), ts, nil, ffi.cast("int", 0))
end

local function arrived(self) return load(self, W.req_seq) ~= self.expected - 1 end

-- Until the program attaches, it may speak either link: asleep on the
-- request sequence (still 0), which its first request wakes at once, for 1
-- ms doubled after each empty wait up to 50, the socket looked at before
-- and after each sleep, Neovim's own events let in between.
local function wait_attach(self, ms)
  local deadline = uv.now() + ms
  while true do
    if socket_stirs(self) then return true end
    if self:attached() then return nil end
    sleep_on(self, W.req_seq, 0, self.attach_ms)
    self.attach_ms = math.min(self.attach_ms * 2, SLEEP_MS)
    if self:attached() then return nil end
    if socket_stirs(self) then return true end
    local ok, why = self.link.let_events_in()
    if not ok then return false, why end
    if uv.now() >= deadline then return false, -1 end
  end
end

-- The spin of "Waiting and waking": while the program works on another
-- CPU, for at most 50 us (1 ms for a program this side's answer has just
-- woken, until it runs). A program on this CPU runs only once this side
-- stops: a yield hands the CPU to it, but only while yields come back
-- promptly; a late one means another task wants this CPU too, and every
-- yield would hand it a whole time slice, so this side then sleeps at once
-- for a pause that doubles with each late yield and halves with each
-- prompt one. Returns whether the request has come.
local function spin(self)
  local own_cpu = note_cpu(self)
  local woken = self.peer_woken
  self.peer_woken = false
  local deadline
  local round = 0
  while true do
    -- The call to C in every round is what makes LuaJIT load the words
    -- again (see the top of this file).
    own_cpu = C.sched_getcpu()
    if arrived(self) then return true end
    if load(self, W.program_state) == RUNNING then
      if woken then deadline, woken = nil, false end -- awake: the usual spin from now
    elseif not woken then
      return false
    end
    local same_cpu = load(self, W.program_cpu) == own_cpu
    if same_cpu or round % 64 == 0 then
      local now = now_ns(self)
      if same_cpu and now < self.quiet_until then return false end
      if not deadline then deadline = now + (woken and WOKEN_SPIN or SPIN)
      elseif now >= deadline then return false end
      if same_cpu then
        C.sched_yield()
        local back = now_ns(self)
        if back - now > LATE_YIELD then
          self.pause = math.min(math.max(2 * self.pause, FIRST_PAUSE), LONGEST_PAUSE)
          self.quiet_until = back + self.pause
        else
          self.pause = self.pause / 2
        end
        own_cpu = note_cpu(self)
      end
    end
    round = round + 1
  end
end

-- Whether the next request has come within the spin above. The caller
-- reads no clock of its own before this: a call out of the compiled loop
-- for every request cost more than the rest of the wait.
function M:arriving()
  return self.is_attached and not self.left and spin(self)
end

-- Waits for the next request (docs/hosting.md "Waiting and waking"), after
-- arriving() has spun for it: futex sleeps of at most 50 ms with sleeping
-- published first and the socket looked at before and after each,
-- Neovim's own events let in between (so ^C and a resize are seen).
-- Returns like vim.wait.
function M:wait(ms)
  if self.left then return self.link:wait(ms) end
  if not self.is_attached then
    local ok, why = wait_attach(self, ms)
    if ok ~= nil then return ok, why end
    if spin(self) then return true end
  end
  local deadline = uv.now() + ms
  while true do
    self:set_state(SLEEPING)
    local seen = load(self, W.req_seq)
    -- The program's end hangs up the socket and wakes this side, but that
    -- wake-up changes no word and is lost when it comes before the sleep.
    if seen == self.expected - 1 and not socket_stirs(self) then sleep_on(self, W.req_seq, seen, SLEEP_MS) end
    self:set_state(RUNNING)
    if arrived(self) or socket_stirs(self) then return true end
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
    wake(self, W.ans_seq, 0x7fffffff)
    C.munmap(self.base, SIZE)
    self.base = nil
  end
  if self.fd then C.close(self.fd); self.fd = nil end
end

return M
