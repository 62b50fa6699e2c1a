-- "$M06F" in the Neovim host, through real runs of korvo: what is written
-- before the search and what is left alone, and that no edit is lost.
local api = vim.api
local uv = require("korvo.uv")
local kit = require("korvo_test.kit")
local check = kit.check
local M = {}

local tmp, bin

local function search(opts)
  opts.answers, opts.dir, opts.bin = opts.answers or { "alpha", "a.c" }, tmp, bin
  return kit.run(opts)
end

-- 'autowrite', 'autowriteall', g:korvo_save and the person's answer:
-- whether a changed buffer of a file is written before the search.
local function who_decides()
  local cases = {
    { what = "'autowrite'", options = { autowrite = true }, setting = "ask", written = true },
    { what = "'autowriteall'", options = { autowriteall = true }, setting = "ask", written = true },
    { what = "'autowrite' over g:korvo_save disk", options = { autowrite = true }, setting = "disk", written = true },
    { what = "g:korvo_save write", options = {}, setting = "write", written = true },
    { what = "g:korvo_save disk", options = {}, setting = "disk", written = false },
    { what = "answer: write them", options = {}, setting = "ask", answer = 1, written = true },
    { what = "answer: search as on disk", options = {}, setting = "ask", answer = 2, written = false },
    { what = "no screen to ask on", options = {}, setting = "ask", written = false },
  }
  for _, case in ipairs(cases) do
    local what, options, setting, answer, written = case.what, case.options, case.setting, case.answer, case.written
    kit.clean_slate()
    kit.write(tmp .. "/b.c", "old\n")
    kit.write(tmp .. "/c.c", "old\n")
    local b = kit.buffer(tmp .. "/b.c", { "new b" })
    local c = kit.buffer(tmp .. "/c.c", { "new c" })
    vim.o.autowrite, vim.o.autowriteall = options.autowrite or false, options.autowriteall or false
    vim.g.korvo_save = setting
    local asked
    local choose = answer and function(question)
      asked = question
      return answer
    end or nil
    local r
    local notices = kit.notices(function() r = search({ choose = choose }) end)
    check(r.exit_code == 0, what .. ": " .. require("korvo.run").end_line(r))
    local b_disk = kit.read(tmp .. "/b.c")
    if written then
      check(b_disk == "new b\n" and kit.read(tmp .. "/c.c") == "new c\n", what .. ": not written: " .. tostring(b_disk))
      check(not vim.bo[b].modified and not vim.bo[c].modified, what .. ": written, yet still changed")
    else
      check(b_disk == "old\n" and kit.read(tmp .. "/c.c") == "old\n", what .. ": written: " .. tostring(b_disk))
      check(vim.bo[b].modified and vim.bo[c].modified, what .. ": the changed flag was cleared unwritten")
      check(api.nvim_buf_get_lines(b, 0, -1, false)[1] == "new b", what .. ": the edit is gone")
    end
    if answer then
      check(asked and asked:find("2 buffers have", 1, true), what .. ": the question was " .. tostring(asked))
    end
    if what == "no screen to ask on" then
      check(kit.any(notices, "on disk"), what .. ": no notice that the files on disk are searched")
    end
  end
  vim.o.autowrite, vim.o.autowriteall, vim.g.korvo_save = false, false, nil
end

-- Cancelled at the question: the run ends before any prompt, nothing is
-- written and no result file is left.
local function cancel()
  kit.clean_slate()
  kit.write(tmp .. "/b.c", "old\n")
  local b = kit.buffer(tmp .. "/b.c", { "new b" })
  local prompted = 0
  local r = search({ choose = function() return 0 end, on_request = function(_, req)
    if require("korvo.services").name(req) == "YMSVC_SGetS" then prompted = prompted + 1 end
  end })
  check(r.interrupted, "cancel: the run went on: " .. require("korvo.run").end_line(r))
  check(prompted == 0, "cancel: " .. prompted .. " prompts after the question")
  check(kit.read(tmp .. "/b.c") == "old\n" and vim.bo[b].modified, "cancel: the buffer was written or lost its flag")
  check(uv.fs_stat(tmp .. "/_KORVO_.TMP") == nil, "cancel: the result file is left")
end

-- With 'autowriteall': each kind of buffer written its own way, or not.
local function kinds_of_buffer()
  vim.o.autowriteall = true
  kit.clean_slate()

  -- A buffer of its own write command (a remote or privileged file): the
  -- command runs with the edited text, and so clears the flag.
  local remote = api.nvim_create_buf(true, false)
  api.nvim_buf_set_name(remote, "remote://host/x.c")
  vim.bo[remote].buftype = "acwrite"
  api.nvim_buf_set_lines(remote, 0, -1, false, { "edited remotely" })
  vim.bo[remote].modified = true
  local sent
  api.nvim_create_autocmd("BufWriteCmd", { buffer = remote, callback = function(a)
    sent = api.nvim_buf_get_lines(a.buf, 0, -1, false)
    vim.bo[a.buf].modified = false
  end })

  -- One whose write command fails without an error: it keeps its flag.
  local refusing = api.nvim_create_buf(true, false)
  api.nvim_buf_set_name(refusing, "remote://host/refusing.c")
  vim.bo[refusing].buftype = "acwrite"
  api.nvim_buf_set_lines(refusing, 0, -1, false, { "kept" })
  vim.bo[refusing].modified = true
  api.nvim_create_autocmd("BufWriteCmd", { buffer = refusing, callback = function() end })

  -- A file deleted on disk while its buffer holds changes: written anew.
  kit.write(tmp .. "/gone.c", "old\n")
  local gone = kit.buffer(tmp .. "/gone.c", { "still here" })
  os.remove(tmp .. "/gone.c")

  -- Files whose write fails: their directory is a file, a directory took
  -- the file's place (for anyone), or their directory cannot be written
  -- (except by root, who may write anywhere).
  kit.write(tmp .. "/plain", "")
  local failing = { kit.buffer(tmp .. "/plain/new.c", { "no room" }), kit.buffer(tmp .. "/now-a-dir.c", { "no room" }) }
  uv.fs_mkdir(tmp .. "/now-a-dir.c", 448)
  if uv.getuid() ~= 0 then
    uv.fs_mkdir(tmp .. "/ro", 448)
    failing[2] = kit.buffer(tmp .. "/ro/new.c", { "no room" })
    uv.fs_chmod(tmp .. "/ro", 365)
  end

  -- A buffer of no file named as a file: never written.
  local scratch = api.nvim_create_buf(true, false)
  vim.bo[scratch].buftype = "nofile"
  api.nvim_buf_set_name(scratch, tmp .. "/scratch.c")
  api.nvim_buf_set_lines(scratch, 0, -1, false, { "only here" })

  local r
  local notices = kit.notices(function() r = search({}) end)
  check(r.exit_code == 0, "kinds: " .. require("korvo.run").end_line(r))
  check(sent and sent[1] == "edited remotely", "acwrite: its BufWriteCmd got " .. vim.inspect(sent))
  check(not vim.bo[remote].modified, "acwrite: still changed after its own write")
  check(vim.bo[refusing].modified, "acwrite: the flag was cleared though its write command wrote nothing")
  check(kit.any(notices, "refusing%.c was not saved"), "acwrite: no notice of the write that did not happen")
  check(kit.read(tmp .. "/gone.c") == "still here\n" and not vim.bo[gone].modified, "deleted on disk: not written anew")
  for _, buf in ipairs(failing) do
    local name = api.nvim_buf_get_name(buf)
    check(vim.bo[buf].modified, "failed write: " .. name .. " lost its flag")
    check(api.nvim_buf_get_lines(buf, 0, -1, false)[1] == "no room", "failed write: " .. name .. " lost its text")
    check(kit.any(notices, vim.pesc(name) .. " was not saved: E%d+: "),
      "failed write: no notice with the reason for " .. name .. ": " .. vim.inspect(notices))
  end
  check(uv.fs_stat(tmp .. "/scratch.c") == nil, "nofile: a buffer of no file was written")
  -- The end line counts them, the notices having gone by during the run.
  local ending = require("korvo.summary").of(r)
  check(ending.text:match("; 3 buffers not saved %(:messages says why%)$") and ending.level == vim.log.levels.WARN,
    "failed writes: the end line is " .. ending.text)
  if uv.getuid() ~= 0 then uv.fs_chmod(tmp .. "/ro", 448) end
  vim.o.autowriteall = false
end

function M.main(bin_dir)
  bin = bin_dir
  tmp = kit.scratch("korvo-saving")
  kit.write(tmp .. "/a.c", "int alpha;\n")
  vim.g.korvo_program = bin .. "/korvo"
  kit.each({ who_decides, cancel, kinds_of_buffer })
  kit.clean_slate()
  kit.finish(tmp)
end

return M
