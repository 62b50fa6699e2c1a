-- The manual as Neovim's help files are kept: its header line and modeline,
-- every line within 'textwidth' as Neovim draws it, every |link| leading to
-- a help tag, and every section numbered and in the contents under its tag.
-- Its tags are made from a copy in a folder of the test's own, so that no
-- other test making the staged plugin's tags at that moment is read half
-- written.
local kit = require("korvo_test.kit")
local check = kit.check
local M = {}

function M.main(path)
  local uv = vim.loop
  local dir = assert(uv.fs_mkdtemp("/tmp/korvo-manual.XXXXXX"))
  vim.fn.mkdir(dir .. "/doc", "p")
  assert(uv.fs_copyfile(path, dir .. "/doc/korvo.txt"))
  vim.cmd("helptags " .. vim.fn.fnameescape(dir .. "/doc"))
  vim.opt.runtimepath:prepend(dir)
  local lines = vim.fn.readfile(path)

  check(lines[1]:match("^%*korvo%.txt%*\t%S") ~= nil, "the header line is " .. lines[1])
  check(lines[#lines]:match("^ vim:tw=78:ts=8:noet:ft=help:norl:$") ~= nil, "the last line is " .. lines[#lines])

  for i, line in ipairs(lines) do
    local width = vim.fn.strdisplaywidth(line)
    check(width <= 78, "line " .. i .. " is " .. width .. " cells wide: " .. line)
    for link in line:gmatch("|([^|%s]+)|") do
      local ok, err = pcall(vim.cmd, "help " .. vim.fn.escape(link, " "))
      check(ok, "line " .. i .. ": |" .. link .. "| leads nowhere: " .. tostring(err))
      if ok then vim.cmd("helpclose") end
    end
  end

  -- The contents: "  N. Title ..... |tag|"; each section: a rule, then
  -- "N. Title" with that tag at the end of the line.
  local listed, sections = {}, {}
  for _, line in ipairs(lines) do
    local n, title, tag = line:match("^%s*(%d+)%. (.-) %.+ |([^|]+)|$")
    if n then listed[#listed + 1] = n .. ". " .. title .. " *" .. tag .. "*" end
  end
  for i = 2, #lines do
    if lines[i - 1]:match("^=+$") and not lines[i]:match("^CONTENTS") then
      local heading, tags = lines[i]:match("^(%d+%. .-)%s+(%*.*%*)$")
      check(heading ~= nil, "a section without a number or a tag: " .. lines[i])
      if heading then sections[#sections + 1] = heading .. " " .. tags:match("%*korvo%-[%w-]+%*") end
    end
  end
  check(table.concat(listed, "\n") == table.concat(sections, "\n"),
    "the contents list\n" .. table.concat(listed, "\n") .. "\nthe sections are\n" .. table.concat(sections, "\n"))

  vim.fn.delete(dir, "rf")
  kit.finish()
end

return M
