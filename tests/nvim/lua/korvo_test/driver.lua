-- Runs one scenario of docs/scenario.md through this Neovim: its files
-- written and opened as buffers, korvo hosted by the plugin, its answers
-- and keys typed into Neovim's input as a person types them, and the
-- transcript written in the stand-in's format.
local api = vim.api
local uv = require("korvo.uv")
local scenario = require("korvo_test.scenario")
local transcript = require("korvo_test.transcript")
local keys = require("korvo.keys")
local marks = require("korvo.marks")
local slots = require("korvo.slots")
local ui = require("korvo.ui")
local M = {}

local function write_file(path, lines, crlf)
  vim.fn.mkdir(vim.fn.fnamemodify(path, ":h"), "p")
  local f = assert(io.open(path, "wb"))
  for _, l in ipairs(lines) do f:write(l, crlf and "\r\n" or "\n") end
  f:close()
end

local function korvo_env(sc)
  local env, order = {}, {}
  for _, e in ipairs(sc.env) do
    if e[1] == "set" and e[3] ~= nil then
      if env[e[2]] == nil then order[#order + 1] = e[2] end
      env[e[2]] = e[3]
    else
      env[e[2]] = nil
    end
  end
  return env
end

-- Opens the scenario's files: disk files as Neovim reads them, memory
-- files as buffers of no file ('buftype' nofile) of a name that is not on
-- disk, holding the lines given.
-- Each is named, for the run, as the scenario names it: the name its editor
-- opened it by, as the plugin names a file that Korvo opened.
local function open_files(sc, cwd)
  local disk = require("korvo.disk")
  local current, last, cursors, names = nil, nil, {}, {}
  for _, f in ipairs(sc.files) do
    local buf
    if f.kind == "open" then
      local path = disk.resolve(f.name, cwd) or f.name
      buf = vim.fn.bufadd(path)
      vim.fn.bufload(buf)
    else
      buf = api.nvim_create_buf(true, false)
      vim.bo[buf].buftype = "nofile"
      api.nvim_buf_set_name(buf, f.name)
      api.nvim_buf_set_lines(buf, 0, -1, false, f.lines)
    end
    vim.bo[buf].buflisted = true
    vim.bo[buf].modified = f.changed or false
    for _, m in ipairs(f.marks or {}) do marks.mark(buf, m, 1, slots.line_count(buf)) end
    if f.cursor then cursors[buf] = f.cursor end
    names[buf] = f.name
    if f.current then current = buf end
    last = buf
  end
  current = current or last
  if current then api.nvim_win_set_buf(0, current) end
  return cursors, names
end

-- Feeds the scenario's typing into Neovim's input just before each prompt
-- and key wait, so Neovim's own input line and key reading take it.
local function typist(sc, state)
  local key_words = sc.keys
  return {
    before_prompt = function()
      local t = table.remove(sc.typed, 1)
      if t == nil then return false end
      api.nvim_feedkeys(t == false and "\27" or (t .. "\r"), "nt", false)
      return true
    end,
    before_key = function(parsed)
      if vim.fn.getchar(1) ~= 0 then return true end
      local w = table.remove(key_words, 1)
      if w == nil then return false end
      local k = keys.from_word(w, parsed)
      state.fed[k] = w
      api.nvim_feedkeys(k, "nt", false)
      return true
    end,
    word = function() return table.remove(sc.words, 1) or "" end,
  }
end

local function replace_places(s, places)
  for _, p in ipairs(places) do s = s:gsub(vim.pesc(p[2]), p[1]) end
  return s
end

local function disk_entry(path)
  local st = uv.fs_lstat(path)
  if not st then return { "absent" } end
  if st.type == "link" then return { "symbolic link to " .. (uv.fs_readlink(path) or "?") } end
  if st.type == "directory" then return { "directory" } end
  local f = io.open(path, "rb")
  local data = f:read("*a")
  f:close()
  if data == "" then return { "empty file" } end
  local out = { "file" }
  for _, l in ipairs(transcript.output_lines(data, true)) do out[#out + 1] = l end
  return out
end

-- A slot as the stand-in names it: its number, and its letter when it has
-- one.
local function slot_label(slot)
  if slot < #slots.letters then return string.format("slot %d '%s'", slot, slots.letters:sub(slot + 1, slot + 1)) end
  return "slot " .. slot
end

local function editor_lines(run)
  local s = run.slots
  local out = { "open files: " .. #s.list }
  for i, buf in ipairs(s.list) do
    local m = marks.lines(buf)
    local line = string.format('%s %s lines=%d cursor=%d marks=%s', slot_label(i - 1),
      '"' .. transcript.shown(slots.name(s, buf)) .. '"',
      slots.line_count(buf), slots.cursor(s, buf), #m > 0 and table.concat(m, ",") or "none")
    if vim.bo[buf].modified then line = line .. " changed" end
    if s.prepared[buf] then line = line .. " prepared" end
    out[#out + 1] = line
  end
  local cur = s.current and slots.index(s, s.current)
  out[#out + 1] = "current: " .. (cur and slot_label(cur) or "none")
  out[#out + 1] = 'message line: "' .. transcript.shown(run.messages.line) .. '"'
  if not run.messages.log then out[#out + 1] = "messages: " .. run.messages.count end
  for i, m in ipairs(run.messages.log or {}) do
    out[#out + 1] = string.format('message %d kind %d: "%s"', i, m[2], transcript.shown(m[1]))
  end
  return out
end

-- Runs the scenario file; returns the transcript text, or nil and the
-- reason it does not run through Neovim.
function M.run(path, opts)
  local here = vim.fn.fnamemodify(path, ":p:h")
  -- As long as the stand-in's own, so that a message cut at its 79 bytes
  -- is cut at the same place in both.
  local tmp = assert(uv.fs_mkdtemp("/tmp/korvo-neovim.XXXXXX"))
  local bin = vim.fn.fnamemodify(opts.korvo, ":p:h")
  local f = assert(io.open(path, "rb"))
  local sc, why = scenario.parse(f:read("*a"), { tmp = tmp, here = here, bin = bin })
  f:close()
  if not sc then return nil, why end
  local cwd = sc.cwd or tmp
  for _, d in ipairs(sc.disk) do write_file(d.path, d.lines, d.crlf) end
  for _, l in ipairs(sc.symlinks) do
    vim.fn.mkdir(vim.fn.fnamemodify(l[1], ":h"), "p")
    uv.fs_symlink(l[2], l[1])
  end
  vim.fn.chdir(cwd)
  local cursors, names = open_files(sc, cwd)

  local state, lines = { fed = {} }, { "== requests" }
  ui.driver = typist(sc, state)
  local run = require("korvo.run").run({
    options = sc.args[1], korvo = opts.korvo, env = korvo_env(sc), cwd = cwd, transport = opts.transport,
    timeout_ms = sc.timeout * 1000, cursors = cursors, names = names, keep_messages = not opts.count_requests,
    on_request = not opts.count_requests and function(r, req, regs, blocks, note)
      lines[#lines + 1] = transcript.request_line(r.requests, req, regs, blocks, note)
    end or nil,
  })
  ui.driver = nil
  if opts.count_requests then lines[#lines + 1] = run.requests .. " requests" end
  lines[#lines + 1] = "== link"
  local link_end = run.link_end or "the program closed the link"
  if link_end:match("no answer to type") or link_end:match("no key to press") then
    link_end = "the editor closed the link instead of answering #" .. run.requests
  end
  lines[#lines + 1] = link_end
  lines[#lines + 1] = "== editor"
  vim.list_extend(lines, editor_lines(run))
  if #sc.show > 0 then
    lines[#lines + 1] = "== disk"
    for _, p in ipairs(sc.show) do
      local e = disk_entry(p)
      lines[#lines + 1] = p .. ": " .. e[1]
      for k = 2, #e do lines[#lines + 1] = e[k] end
    end
  end
  lines[#lines + 1] = "== script"
  lines[#lines + 1] = string.format("left unused: %d prompt answer(s), %d key(s)", #sc.typed, #sc.keys)
  for _, k in ipairs(run.passed_over) do lines[#lines + 1] = "key passed over: " .. (state.fed[k] or k) end
  lines[#lines + 1] = "== stdout"
  vim.list_extend(lines, transcript.output_lines(table.concat(run.stdout)))
  lines[#lines + 1] = "== stderr"
  vim.list_extend(lines, transcript.output_lines(table.concat(run.stderr)))
  lines[#lines + 1] = "== exit"
  if run.exit_signal and run.exit_signal ~= 0 then
    lines[#lines + 1] = "killed by signal " .. run.exit_signal
  else
    lines[#lines + 1] = "exit " .. tostring(run.exit_code)
  end
  local out = table.concat(lines, "\n") .. "\n"
  local places = { { "{tmp}", tmp }, { "{here}", here }, { "{bin}", bin } }
  table.sort(places, function(a, b) return #a[2] > #b[2] end)
  out = replace_places(out, places)
  vim.fn.delete(tmp, "rf")
  return out
end

return M
