-- The person's windows and buffers around a run: Korvo's files never go
-- into a special window, the person ends where the run began unless the
-- walk took them to a hit, nothing of theirs is hidden or lost, files
-- Korvo opened are named as :edit names them, its result file is no
-- buffer of the person's, output windows are reused, a compiler mode
-- compiles the buffer on screen, and marks go when a file is read again.
local api = vim.api
local kit = require("korvo_test.kit")
local marks = require("korvo.marks")
local check = kit.check
local M = {}

local bin, transport, dir

local function run(options, answers, keys, env)
  return kit.run({ options = options, dir = dir, bin = bin, transport = transport,
    answers = answers, keys = keys, env = env, timeout_ms = 60000 })
end

-- A search for alpha, which sub/b.c holds on line 2, walked to its hit.
local function walk_to_hit() return run("t", { "alpha", "sub/b.c" }, { "\27" }) end
local function mark_only() return run("", { "alpha", "sub/b.c" }) end

local function fresh_tab()
  vim.cmd("tabnew")
  vim.cmd("tabonly")
  vim.cmd("silent! cclose")
  vim.cmd("edit a.c")
  vim.cmd("only")
end

-- Special windows: the hits go to a normal window, the special one stays
-- what it was; when there is no normal window a split is made for the run.
local function special_windows()
  local specials = {
    { what = "quickfix", open = function() vim.fn.setqflist({ { filename = "a.c", lnum = 1 } }); vim.cmd("copen") end },
    { what = "help", open = function() vim.cmd("help") end },
  }
  for _, sp in ipairs(specials) do
    fresh_tab()
    local normal = api.nvim_get_current_win()
    sp.open()
    local special = api.nvim_get_current_win()
    local special_buf = api.nvim_win_get_buf(special)
    local r = walk_to_hit()
    check(r.exit_code == 0, sp.what .. ": " .. require("korvo.run").end_line(r))
    check(api.nvim_win_is_valid(special) and api.nvim_win_get_buf(special) == special_buf,
      sp.what .. ": its window no longer shows its buffer")
    check(api.nvim_get_current_win() == normal and vim.fn.bufname() == "sub/b.c",
      sp.what .. ": the walk's hit is not in the normal window (" .. vim.fn.bufname() .. ")")
    -- Marks only: back in the special window, the normal one as it was.
    vim.cmd("buffer a.c")
    api.nvim_set_current_win(special)
    mark_only()
    check(api.nvim_get_current_win() == special, sp.what .. ": a run without the walk left its window")
    check(api.nvim_win_get_buf(normal) == kit.buffer_of("a.c"), sp.what .. ": the normal window shows "
      .. vim.fn.bufname(api.nvim_win_get_buf(normal)))
  end

  -- A terminal alone in its tab page: a split for the run, closed after it
  -- unless the walk left the person on a hit; the terminal goes on.
  fresh_tab()
  vim.cmd("terminal")
  local term, term_buf = api.nvim_get_current_win(), api.nvim_get_current_buf()
  mark_only()
  check(#api.nvim_tabpage_list_wins(0) == 1 and api.nvim_get_current_win() == term,
    "terminal: a run without the walk left " .. #api.nvim_tabpage_list_wins(0) .. " windows")
  walk_to_hit()
  check(#api.nvim_tabpage_list_wins(0) == 2 and vim.fn.bufname() == "sub/b.c",
    "terminal: the walk's hit is not in a split of its own")
  check(api.nvim_win_is_valid(term) and api.nvim_win_get_buf(term) == term_buf, "terminal: its window was replaced")
  check(vim.fn.jobwait({ vim.bo[term_buf].channel }, 0)[1] == -1, "terminal: its job no longer runs")
  vim.fn.jobstop(vim.bo[term_buf].channel)
  vim.cmd("bwipeout! " .. term_buf)
end

-- The person ends where the run began unless the walk took them to a hit.
local function where_the_run_began()
  -- A modified scratch buffer of no name stays shown, its text kept.
  fresh_tab()
  vim.cmd("enew")
  local scratch = api.nvim_get_current_buf()
  api.nvim_buf_set_lines(scratch, 0, -1, false, { "unsaved" })
  local r = mark_only()
  check(r.marked == 1, "scratch: " .. r.marked .. " marked")
  check(api.nvim_get_current_buf() == scratch and vim.bo[scratch].modified
    and api.nvim_buf_get_lines(scratch, 0, -1, false)[1] == "unsaved", "scratch: the run ended on " .. vim.fn.bufname())

  -- A buffer that goes once hidden ('bufhidden' wipe, unload, delete), with
  -- changes or none, keeps its window: the run shows its files in a split.
  for _, bufhidden in ipairs({ "wipe", "unload", "delete" }) do
    for _, changed in ipairs({ true, false }) do
      local what = "'bufhidden' " .. bufhidden .. (changed and ", changed" or "")
      for _, go in ipairs({ mark_only, walk_to_hit }) do
        fresh_tab()
        vim.cmd("enew")
        local notes = api.nvim_get_current_buf()
        vim.bo[notes].bufhidden = bufhidden
        api.nvim_buf_set_lines(notes, 0, -1, false, { "notes" })
        vim.bo[notes].modified = changed
        local win = api.nvim_get_current_win()
        r = go()
        check(r.exit_code == 0 and r.marked == 1, what .. ": " .. require("korvo.run").end_line(r))
        check(api.nvim_buf_is_valid(notes) and api.nvim_win_get_buf(win) == notes
          and api.nvim_buf_get_lines(notes, 0, -1, false)[1] == "notes", what .. ": its window shows "
          .. vim.fn.bufname(api.nvim_win_get_buf(win)))
        if api.nvim_buf_is_valid(notes) then vim.cmd("bwipeout! " .. notes) end
      end
    end
  end

  -- ESC at the word prompt of a second run: the window does not move.
  local cases = {
    { what = "ESC at the second run's word prompt", first = walk_to_hit, options = "t", answers = { false } },
    { what = "a walk with no hits", options = "t", answers = { "nowhere", "sub/b.c" }, keys = { "\27" } },
    { what = "a run of no hits", options = "", answers = { "nowhere", "sub/b.c" } },
  }
  for _, c in ipairs(cases) do
    fresh_tab()
    if c.first then c.first() end
    vim.cmd("buffer a.c")
    api.nvim_win_set_cursor(0, { 3, 2 })
    local win = api.nvim_get_current_win()
    r = run(c.options, c.answers, c.keys)
    check(r.exit_code == 0, c.what .. ": " .. require("korvo.run").end_line(r))
    check(api.nvim_get_current_win() == win and vim.fn.bufname() == "a.c", c.what .. ": the run ended on " .. vim.fn.bufname())
    local cur = api.nvim_win_get_cursor(0)
    check(cur[1] == 3 and cur[2] == 2, c.what .. ": the cursor moved to " .. cur[1] .. "," .. cur[2])
  end
end

-- What the buffer list shows of a run.
local function buffer_names()
  fresh_tab()
  walk_to_hit()
  local b = kit.buffer_of("sub/b.c")
  check(b and vim.fn.bufname(b) == "sub/b.c" and api.nvim_buf_get_name(b) == dir .. "/sub/b.c",
    "names: sub/b.c is named " .. (b and vim.fn.bufname(b) or "nothing"))
  local result = kit.buffer_of(dir .. "/_KORVO_.TMP")
  check(result and not vim.bo[result].buflisted, "names: the result file's buffer is listed")
  local listed = api.nvim_exec("ls", true)
  check(not listed:find("_KORVO_", 1, true) and not listed:find(dir, 1, true), "names: :ls shows\n" .. listed)
end

-- Successive runs show their output in one window.
local function output_window()
  fresh_tab()
  vim.g.korvo_program = bin .. "/korvo"
  vim.env.TMP, vim.env.KORVO = dir, "noisygrep -t "
  local path = vim.env.PATH
  vim.env.PATH = dir .. ":" .. bin .. ":" .. path
  for _ = 1, 2 do
    kit.typing({ "alpha", "sub/b.c" })
    require("korvo").korvo("0")
  end
  require("korvo.ui").driver = nil
  vim.env.PATH, vim.env.KORVO, vim.g.korvo_program = path, nil, nil
  local shown = 0
  for _, w in ipairs(api.nvim_tabpage_list_wins(0)) do
    if vim.fn.bufname(api.nvim_win_get_buf(w)):match("^korvo://output/") then shown = shown + 1 end
  end
  check(shown == 1, "output: " .. shown .. " output windows after two runs")
  vim.cmd("only")
end

-- A compiler mode compiles the buffer on screen, which is the first slot.
local function compiler_mode()
  fresh_tab()
  vim.cmd("badd c.c")
  vim.cmd("edit sub/b.c")
  local tools = kit.root .. "/tests/scenario/fake-tools"
  local r = run("1", {}, {}, { PATH = tools .. ":" .. bin .. ":/usr/bin:/bin" })
  local said = table.concat(r.stderr)
  check(said:find("sub/b.c", 1, true) and not said:find("a.c", 1, true) and not said:find("c.c", 1, true),
    "compiler: cl was given: " .. said)
end

-- Marks go when the file is read again: :e!, and a reload after it
-- changed on disk.
local function marks_on_reload()
  local reads = {
    { what = ":e!", read = function() vim.cmd("edit!") end },
    { what = "a reload of a changed file", read = function()
      kit.write(dir .. "/a.c", "int changed;\nint alpha;\n")
      local t = os.time() + 5
      require("korvo.uv").fs_utime(dir .. "/a.c", t, t)
      vim.o.autoread = true
      vim.cmd("checktime")
    end },
  }
  for _, rd in ipairs(reads) do
    fresh_tab()
    run("", { "alpha", "a.c" })
    check(#marks.lines(0) == 1, rd.what .. ": nothing was marked to begin with")
    rd.read()
    check(#marks.lines(0) == 0, rd.what .. ": marks " .. table.concat(marks.lines(0), ",") .. " stayed")
  end
end

-- A hit's file that another Neovim edits: the run takes it up read-only,
-- as the swap-file question's safe answer would, and its end line says so;
-- a file with no other swap file opens as usual.
local function file_edited_elsewhere()
  fresh_tab()
  local function forget_b()
    local b = kit.buffer_of("sub/b.c")
    if b then api.nvim_buf_delete(b, { force = true }) end
  end
  forget_b()
  local swaps = dir .. "/swaps"
  vim.fn.mkdir(swaps, "p")
  -- This Neovim runs with -n: swap files come with 'updatecount'.
  local saved = { directory = vim.o.directory, updatecount = vim.o.updatecount }
  vim.o.directory, vim.o.updatecount = swaps .. "//", 200
  local other = vim.fn.jobstart({ "nvim", "--headless", "-u", "NONE", "-i", "NONE",
    "--cmd", "set directory=" .. swaps .. "//", dir .. "/sub/b.c" })
  check(vim.wait(10000, function() return #vim.fn.glob(swaps .. "/*", false, true) > 0 end, 20),
    "elsewhere: the other Neovim made no swap file")
  local r = walk_to_hit()
  vim.fn.jobstop(other)
  vim.fn.jobwait({ other }, 5000)
  local b = kit.buffer_of("sub/b.c")
  check(b and vim.bo[b].readonly, "elsewhere: sub/b.c was not opened read-only")
  local line = require("korvo.run").end_line(r)
  check(line:find("read-only, a swap file exists: sub/b.c", 1, true), "elsewhere: the end line is " .. line)
  forget_b()
  vim.fn.delete(swaps, "rf")
  vim.fn.mkdir(swaps, "p")
  local again = walk_to_hit()
  b = kit.buffer_of("sub/b.c")
  check(b and not vim.bo[b].readonly, "elsewhere: sub/b.c, edited nowhere else now, is read-only")
  line = require("korvo.run").end_line(again)
  check(not line:find("read-only", 1, true), "elsewhere: the second end line is " .. line)
  forget_b()
  vim.o.directory, vim.o.updatecount = saved.directory, saved.updatecount
end

function M.main(b, t)
  bin, transport = b, t
  dir = kit.scratch("korvo-person")
  kit.write(dir .. "/a.c", "int a;\nint b;\nint c;\nint alpha;\n")
  kit.write(dir .. "/c.c", "int c;\n")
  kit.write(dir .. "/sub/b.c", "int b;\nint alpha;\n")
  kit.write(dir .. "/noisygrep", "#!/bin/sh\necho 'noisygrep was here' >&2\nexec izgrep \"$@\"\n")
  require("korvo.uv").fs_chmod(dir .. "/noisygrep", 493)
  special_windows()
  where_the_run_began()
  buffer_names()
  output_window()
  compiler_mode()
  marks_on_reload()
  file_edited_elsewhere()
  kit.finish(dir)
end

return M
