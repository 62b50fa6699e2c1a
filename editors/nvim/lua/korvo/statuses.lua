-- What each exit status of korvo means, read from the one place that says
-- it: korvo(1), section EXIT STATUS. The build puts a copy of the page
-- beside the plugin (man/korvo.1); a plugin loaded from a checkout reads
-- the page in the checkout (run/korvo.1). Read once, when a run first ends
-- with a status to explain.
local M = {}

local function plugin_root()
  return vim.fn.fnamemodify(debug.getinfo(1, "S").source:sub(2), ":p:h:h:h")
end

-- The pages looked for, in order.
function M.pages()
  local root = plugin_root()
  return { root .. "/man/korvo.1", root .. "/../../run/korvo.1" }
end

-- A line of roff as words: a request's name dropped, font changes and
-- escapes turned into what they print.
local function plain(line)
  line = line:gsub("^%.[A-Z][A-Z]?%s*", "")
  line = line:gsub("\\f[BIRP]", ""):gsub("\\%-", "-"):gsub("\\%(aq", "'"):gsub("\\&", ""):gsub("\\%%", "")
  return line
end

-- The statuses of a page's text: { [status] = the whole paragraph }.
function M.parse(text)
  local out, status, words, inside = {}, nil, nil, false
  local function close()
    if status then out[status] = table.concat(words, " "):gsub("%s+", " ") end
    status, words = nil, nil
  end
  for line in (text .. "\n"):gmatch("(.-)\n") do
    if line:match("^%.SH") then
      close()
      inside = line:match("^%.SH%s+\"?EXIT STATUS") ~= nil
    elseif inside then
      if line:match("^%.TP") then
        close()
        words = {}
      elseif words and not status then
        status = tonumber(plain(line):match("^%s*(%d+)%s*$"))
      elseif status and not line:match("^%.[a-z]") then
        words[#words + 1] = plain(line)
      end
    end
  end
  close()
  return out
end

-- The first clause of a paragraph, which says what happened; the rest
-- gives cases and advice.
function M.short(paragraph)
  local s = paragraph:match("^(.-)%s*[(:;]") or paragraph:match("^(.-)%.%s") or paragraph:match("^(.-)%.?$")
  return (s:gsub("^%u", string.lower))
end

local table_read
-- { [status] = paragraph } of the first page found, or {}.
function M.all()
  if table_read then return table_read end
  table_read = {}
  for _, page in ipairs(M.pages()) do
    local f = io.open(page, "rb")
    if f then
      table_read = M.parse(f:read("*a"))
      f:close()
      break
    end
  end
  return table_read
end

-- The short meaning of a status, or nil when the page says nothing of it.
function M.meaning(status)
  local p = M.all()[status]
  return p and M.short(p) or nil
end

return M
