-- The plugin as a Neovim user drives it, in one headless Neovim without a
-- driver: :Korvo with the word and files given, the quickfix list a run
-- leaves, the end line, the prompts' histories, completion, the settings,
-- the highlight groups and the exit statuses' meanings. Headless Neovim
-- has no screen: the walk of option t ends at once, as ESC would end it.
local api = vim.api
local uv = require("korvo.uv")
local kit = require("korvo_test.kit")
local check = kit.check
local M = {}

local function write(path, lines)
  kit.write(path, table.concat(lines, "\n") .. "\n")
end

-- What the run said last through vim.notify.
local said = {}
vim.notify = function(msg, level) said[#said + 1] = { msg, level } end
local function last_said() return (said[#said] or { "" })[1], (said[#said] or {})[2] end

local function korvo(...)
  return require("korvo").korvo({ ... })
end

local function qf_texts()
  local out = {}
  for _, e in ipairs(vim.fn.getqflist()) do
    out[#out + 1] = string.format("%s:%d:%s", vim.fn.fnamemodify(api.nvim_buf_get_name(e.bufnr), ":t"), e.lnum, e.text)
  end
  return table.concat(out, " | ")
end

local function quickfix(tmp)
  write(tmp .. "/stack.c", { "int stack_push(int v);", "int x;", "void f(void) { stack_push(1); }" })
  write(tmp .. "/report.c", { "int y;", "  stack_push(2);" })
  write(tmp .. "/main.c", { "int main(void) { return 0; }" })
  vim.cmd("edit " .. tmp .. "/main.c")

  -- The word and the files given: no prompt, and every hit in the list,
  -- in the result file's order (izgrep takes report.c before stack.c).
  local run = korvo("t", "stack_push", "*.c")
  check(run and run.exit_code == 0, "quickfix: the run ended with " .. tostring(last_said()))
  check(qf_texts() == "report.c:2:  stack_push(2); | stack.c:1:int stack_push(int v); | stack.c:3:void f(void) { stack_push(1); }",
    "quickfix: the list holds " .. qf_texts())
  check(vim.fn.getqflist({ title = 0 }).title == "Korvo: stack_push *.c",
    "quickfix: the title is " .. vim.fn.getqflist({ title = 0 }).title)
  check(last_said() == "Korvo: 3 hits in 2 files", "quickfix: the end line is " .. last_said())
  -- The walk (no screen: it ends after its first jump) stands on the first
  -- hit, centred, the cursor on the word.
  local at = api.nvim_win_get_cursor(0)
  check(api.nvim_buf_get_name(0) == tmp .. "/report.c" and at[1] == 2 and at[2] == 2,
    "quickfix: the walk stood at " .. api.nvim_buf_get_name(0) .. " " .. at[1] .. "," .. at[2])
  local first = vim.fn.getqflist({ nr = 0 }).nr

  -- A second run makes a new list; :colder goes back to the first one.
  korvo("t", "x", "stack.c")
  check(vim.fn.getqflist({ nr = 0 }).nr == first + 1, "quickfix: the second run did not add a list")
  check(qf_texts() == "stack.c:2:int x;", "quickfix: the second list holds " .. qf_texts())
  vim.cmd("colder")
  check(vim.fn.getqflist({ title = 0 }).title == "Korvo: stack_push *.c", "quickfix: :colder did not reach the first list")
  vim.cmd("cc 3")
  local cc = api.nvim_win_get_cursor(0)
  check(api.nvim_buf_get_name(0) == tmp .. "/stack.c" and cc[1] == 3 and cc[2] == 15,
    "quickfix: :cc 3 went to " .. api.nvim_buf_get_name(0) .. " " .. cc[1] .. "," .. cc[2])

  -- A tool's colon form (option e): the text as it printed the line, and
  -- the column of the word in it, blanks before it counted.
  vim.env.KORVO = "grep -Hn "
  korvo("e", "stack_push", "report.c")
  vim.env.KORVO = nil
  local entry = vim.fn.getqflist()[1] or {}
  check(qf_texts() == "report.c:2:  stack_push(2);" and entry.col == 3,
    "colon form: the list holds " .. qf_texts() .. " at column " .. tostring(entry.col))

  -- No match: the list stays as it was; the end line names what was looked for.
  local nr = vim.fn.getqflist({ nr = "$" }).nr
  korvo("t", "stack_pop", "*.c")
  check(last_said() == "Korvo: no match for stack_pop in *.c", "no match: the end line is " .. last_said())
  check(vim.fn.getqflist({ nr = "$" }).nr == nr, "no match: a list was added")

  -- Turned off, no list is made.
  vim.g.korvo_quickfix = false
  korvo("t", "stack_push", "*.c")
  check(vim.fn.getqflist({ nr = "$" }).nr == nr, "g:korvo_quickfix false: a list was added")
  vim.g.korvo_quickfix = nil

  -- A compiler mode: the diagnostic is the text, the file is the current one.
  write(tmp .. "/bin/cl", { "#!/bin/sh", "shift", "echo \"$1(1) : error C2065: 'v' : undeclared identifier\"",
    "echo \"    a note that names no place\"", "echo \"$1(3) : warning C4013: 'g' undefined\"" })
  uv.fs_chmod(tmp .. "/bin/cl", 493)
  vim.env.PATH = tmp .. "/bin:" .. vim.env.PATH
  vim.cmd("silent %bwipe!")
  vim.cmd("edit " .. tmp .. "/stack.c")
  korvo("1")
  check(qf_texts() == "stack.c:1:error C2065: 'v' : undeclared identifier | stack.c:3:warning C4013: 'g' undefined",
    "compiler mode: the list holds " .. qf_texts())
  check(vim.fn.getqflist({ title = 0 }).title == "Korvo: 1: stack.c",
    "compiler mode: the title is " .. vim.fn.getqflist({ title = 0 }).title)

  -- $TMP shared with others (as /tmp): korvo keeps its result file in a
  -- folder of its own there, where the list's texts are read from too,
  -- and :checkhealth names that place.
  vim.fn.mkdir(tmp .. "/shared", "p")
  uv.fs_chmod(tmp .. "/shared", 1023)
  vim.env.TMP = tmp .. "/shared"
  korvo("1")
  check(qf_texts() == "stack.c:1:error C2065: 'v' : undeclared identifier | stack.c:3:warning C4013: 'g' undefined",
    "compiler mode, shared $TMP: the list holds " .. qf_texts())
  vim.cmd("checkhealth korvo")
  local health = table.concat(api.nvim_buf_get_lines(0, 0, -1, false), "\n")
  check(health:find(tmp .. "/shared/korvo-" .. uv.getuid() .. "/_KORVO_.TMP", 1, true),
    "shared $TMP: :checkhealth says\n" .. health)
  vim.cmd("tabclose")
  vim.env.TMP = tmp
end

-- A jump of the walk puts the hit's line in the middle of the window.
local function centred(tmp)
  local lines = {}
  for i = 1, 300 do lines[i] = "line " .. i end
  lines[200] = "the needle here"
  write(tmp .. "/long.txt", lines)
  vim.cmd("silent %bwipe!")
  vim.cmd("edit " .. tmp .. "/long.txt")
  korvo("t", "needle", "long.txt")
  local top, height = vim.fn.line("w0"), api.nvim_win_get_height(0)
  check(api.nvim_win_get_cursor(0)[1] == 200 and math.abs(200 - (top + math.floor(height / 2))) <= 1,
    "centred: line 200 with the window from " .. top .. ", " .. height .. " high")
  check(api.nvim_win_get_cursor(0)[2] == 4, "centred: the cursor is in column " .. api.nvim_win_get_cursor(0)[2])

  -- A hit in a closed fold is shown: the jump opens it where 'foldopen'
  -- says a quickfix jump does (it does by default), and only then.
  lines[200] = "  the needle here"
  for i = 190, 210 do lines[i] = "  " .. vim.trim(lines[i]) end
  write(tmp .. "/long.txt", lines)
  for _, case in ipairs({ { foldopen = vim.o.foldopen, open = true }, { foldopen = "tag", open = false } }) do
    local foldopen = vim.o.foldopen
    vim.o.foldopen = case.foldopen
    vim.cmd("silent %bwipe!")
    vim.cmd("edit " .. tmp .. "/long.txt")
    vim.wo.foldmethod, vim.bo.shiftwidth = "indent", 2
    vim.cmd("normal! zM")
    korvo("t", "needle", "long.txt")
    vim.o.foldopen = foldopen
    check((vim.fn.foldclosed(200) == -1) == case.open,
      "folds: with 'foldopen' " .. case.foldopen .. " line 200 is in a fold from " .. vim.fn.foldclosed(200))
  end
  vim.wo.foldmethod = "manual"
end

local function commands(tmp)
  write(tmp .. "/two words.c", { "a b", "say hello world", "hello" })
  vim.cmd("edit " .. vim.fn.fnameescape(tmp .. "/main.c"))
  -- A blank in the word is escaped as on any command line.
  vim.cmd([[Korvo t hello\ world two\ words.c]])
  check(last_said() == "Korvo: 1 hit in 1 file", "escaped blank: " .. last_said())

  -- Without the word and without a screen, nothing waits for ever.
  local started = uv.now()
  vim.cmd("Korvo t")
  check(uv.now() - started < 5000, "no screen: :Korvo t took " .. (uv.now() - started) .. " ms")
  local line, level = last_said()
  check(line:match("^Korvo: no screen") ~= nil and level == vim.log.levels.ERROR, "no screen: the end line is " .. line)
  vim.cmd("Korvo")
  check(last_said():match("^Korvo: no screen") ~= nil, "no screen, no options: " .. last_said())

  -- Completion of the command line: option letters not given yet, then
  -- files after the word.
  local function complete(line) return vim.fn.getcompletion(line, "cmdline") end
  local first = complete("Korvo ")
  check(vim.tbl_contains(first, "t") and vim.tbl_contains(first, "1"), "completion: options offered " .. table.concat(first, " "))
  local after_t = complete("Korvo t1")
  check(not vim.tbl_contains(after_t, "t1t") and not vim.tbl_contains(after_t, "t12") and vim.tbl_contains(after_t, "t1o"),
    "completion: after t1 offered " .. table.concat(after_t, " "))
  check(#complete("Korvo t ") == 0, "completion: something offered for the word")
  vim.fn.chdir(tmp)
  local files = complete("Korvo t stack_push rep")
  check(vim.tbl_contains(files, "report.c"), "completion: files offered " .. table.concat(files, " "))
end

-- The word and the files prompts keep their own histories: <Up> at the
-- word prompt brings back the last word, not the last files.
local function histories(tmp)
  vim.fn.chdir(tmp)
  vim.cmd("edit main.c")
  api.nvim_feedkeys("stack_push\rreport.c\r", "t", false)
  vim.cmd("Korvo t")
  check(last_said() == "Korvo: 1 hit in 1 file", "histories: the typed run ended with " .. last_said())
  -- Back where the cursor word is another (the walk stood on stack_push).
  vim.cmd("edit main.c")
  local up = api.nvim_replace_termcodes("<Up>", true, false, true)
  api.nvim_feedkeys(up .. "\r" .. up .. "\r", "t", false)
  vim.cmd("Korvo t")
  check(last_said() == "Korvo: 1 hit in 1 file", "histories: <Up> at both prompts gave " .. last_said())
  check(vim.fn.getqflist({ title = 0 }).title == "Korvo: stack_push report.c",
    "histories: <Up> brought back " .. vim.fn.getqflist({ title = 0 }).title)
end

-- Nothing typed at the word prompt takes the word the cursor stands on,
-- wherever in its line, and the prompt names that word.
local function cursor_word(tmp)
  vim.fn.chdir(tmp)
  write(tmp .. "/calls.c", { "x;", "  if (stack_push(1)) return;" })
  vim.cmd("silent %bwipe!")
  vim.cmd("edit calls.c")
  api.nvim_win_set_cursor(0, { 2, 9 })
  local prompts = {}
  local input = vim.fn.input
  vim.fn.input = function(o) prompts[#prompts + 1] = o.prompt; return input(o) end
  api.nvim_feedkeys("\rcalls.c\r", "t", false)
  vim.cmd("Korvo t")
  vim.fn.input = input
  check(vim.fn.getqflist({ title = 0 }).title == "Korvo: stack_push calls.c",
    "cursor word: the run searched " .. vim.fn.getqflist({ title = 0 }).title)
  check(prompts[1] and prompts[1]:find("[stack_push]", 1, true), "cursor word: the prompt was " .. tostring(prompts[1]))
end

-- CTRL-O and CTRL-^ after a run lead to the person's own places, as after
-- :cc: back from the hit the walk left them on to where they were; a run
-- that ends where it began leaves the jump list and the alternate file be.
local function jumps(tmp)
  vim.fn.chdir(tmp)
  vim.cmd("silent %bwipe!")
  vim.cmd("edit report.c")
  vim.cmd("edit main.c")
  local function jump_list()
    local list, at = unpack(vim.fn.getjumplist())
    local out = {}
    for _, j in ipairs(list) do out[#out + 1] = vim.fn.bufname(j.bufnr) .. ":" .. j.lnum end
    return table.concat(out, " ") .. " @" .. at
  end
  local before = jump_list()
  korvo("0", "stack_push", "stack.c")
  check(vim.fn.bufname("#") == "report.c", "jumps: after a run without a walk # is " .. vim.fn.bufname("#"))
  check(jump_list() == before, "jumps: a run without a walk made the jump list " .. jump_list() .. " from " .. before)

  korvo("t", "stack_push", "stack.c")
  check(vim.fn.bufname() == "stack.c", "jumps: the walk stood in " .. vim.fn.bufname())
  check(vim.fn.bufname("#") == "main.c", "jumps: after the walk # is " .. vim.fn.bufname("#"))
  vim.cmd("execute \"normal! \\<C-o>\"")
  check(vim.fn.bufname() == "main.c" and vim.fn.line(".") == 1,
    "jumps: CTRL-O after the walk went to " .. vim.fn.bufname() .. ":" .. vim.fn.line("."))
end

local function settings_and_looks(tmp)
  vim.fn.chdir(tmp)
  vim.g.korvo_sign_text = "K"
  vim.cmd("silent %bwipe!")
  vim.cmd("edit report.c")
  vim.wo.signcolumn = "yes"
  korvo("0", "stack_push", "report.c")
  vim.cmd("redraw")
  check(vim.fn.screenstring(2, 1) == "K", "settings: the sign drawn is " .. vim.fn.screenstring(2, 1))
  -- One Neovim refuses: the default, a warning, and the marks made.
  vim.g.korvo_sign_text = "toolong"
  local before = #said
  korvo("0", "stack_push", "report.c")
  check(said[before + 1] and said[before + 1][1]:match("g:korvo_sign_text") and last_said() == "Korvo: 1 hit in 1 file",
    "a sign text too wide: " .. last_said())
  vim.g.korvo_sign_text = nil

  -- A program that is not there: the end line names the setting.
  vim.g.korvo_program = tmp .. "/no-such-korvo"
  korvo("t", "x", "stack.c")
  check(last_said():match("g:korvo_program") ~= nil, "missing program: " .. last_said())
  vim.g.korvo_program = nil
end

-- With no room for the output's window, the run still ends with its line,
-- which names the buffer that holds the output.
local function no_room(tmp)
  vim.fn.chdir(tmp)
  vim.cmd("silent %bwipe!")
  vim.cmd("edit report.c")
  while pcall(vim.cmd, "split") do end
  local ok, err = pcall(korvo, "2")
  local line = last_said()
  local buf = tonumber(line:match(":buffer (%d+)%)$") or "")
  check(ok and buf and table.concat(api.nvim_buf_get_lines(buf, 0, -1, false), "\n"):find("qcl", 1, true),
    "no room: " .. tostring(err) .. "; the end line is " .. line)
  vim.cmd("only")
  -- Nor for the window a run needs when every window is a help window.
  vim.cmd("help")
  vim.cmd("only")
  while pcall(vim.cmd, "split") do end
  ok, err = pcall(korvo, "t", "stack_push", "report.c")
  check(ok and last_said():match("^Korvo: no room for a window"), "no room to start: " .. tostring(err) .. "; " .. last_said())
  vim.cmd("only")
  vim.cmd("enew")
end

-- A failure's cause comes first: here the result file's directory is gone.
local function failure_first(tmp, bin)
  vim.fn.chdir(tmp)
  vim.env.TMP = tmp .. "/gone"
  korvo("0", "stack_push", "report.c")
  local line, level = last_said()
  local status_at = line:find(" (status 18: the result file could not be opened", 1, true)
  check(status_at and line:match("^Korvo: %S") and line:find("_KORVO_.TMP", 1, true) < status_at
    and level == vim.log.levels.ERROR, "failure: the end line is " .. line)
  vim.env.TMP = tmp
end

-- Every exit status the core defines has its meaning in korvo(1), which
-- the plugin reads.
local function statuses(root)
  local statuses = require("korvo.statuses")
  local f = assert(io.open(root .. "/run/korvo.1", "rb"))
  local table_read = statuses.parse(f:read("*a"))
  f:close()
  check(vim.tbl_count(statuses.all()) == vim.tbl_count(table_read), "statuses: the plugin read another page")
  for _, header in ipairs({ "run/search_run.h", "marks/mark_results.h", "host/utilities.h", "run/entry.h" }) do
    local h = io.open(root .. "/" .. header, "rb")
    if h then
      for name, n in h:read("*a"):gmatch("constexpr uint16_t (k%w+) = (%d+);") do
        local status = tonumber(n)
        if name:match("Status$") or header:match("search_run") or (header:match("mark_results") and status > 0) then
          check(statuses.meaning(status) ~= nil, "statuses: korvo(1) gives no meaning of " .. name .. " (" .. n .. ")")
        end
      end
      h:close()
    end
  end
  for _, s in ipairs({ 1, 18, 19, 20, 21, 22, 33 }) do
    check(statuses.meaning(s) ~= nil, "statuses: no meaning of " .. s)
  end
  check(statuses.meaning(21) == "no command ran", "statuses: 21 means " .. tostring(statuses.meaning(21)))
end

local function highlights()
  -- Defined when the plugin loads, before any run, and again after a
  -- colour scheme cleared every group.
  for _, when in ipairs({ "at start", "after :colorscheme" }) do
    for _, group in ipairs({ "KorvoMark", "KorvoMarkLine" }) do
      local ok, hl = pcall(api.nvim_get_hl_by_name, group, true)
      check(ok, group .. " is not defined " .. when)
      check(vim.fn.hlexists(group) == 1, group .. " does not exist " .. when)
      check(not ok or vim.fn.synIDattr(vim.fn.synIDtrans(vim.fn.hlID(group)), "name") ~= "CursorLine",
        group .. " looks like CursorLine " .. when)
    end
    vim.cmd("colorscheme default")
  end
end

function M.main(bin)
  local tmp = assert(uv.fs_mkdtemp("/tmp/korvo-workflow.XXXXXX"))
  vim.env.PATH = bin .. ":" .. vim.env.PATH
  vim.env.TMP = tmp
  vim.env.KORVO = nil
  vim.fn.chdir(tmp)
  highlights()
  for _, case in ipairs({ quickfix, centred, commands, histories, cursor_word, jumps, settings_and_looks, no_room, failure_first }) do
    local ok, err = pcall(case, tmp, bin)
    check(ok, "a case failed: " .. tostring(err))
    vim.fn.chdir(tmp)
  end
  statuses(kit.root)
  kit.finish(tmp)
end

return M
