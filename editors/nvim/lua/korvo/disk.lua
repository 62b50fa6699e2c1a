-- Names on disk, as docs/standin.md "Names on disk" has every host find
-- them: the name as given first, then part by part without regard to ASCII
-- letter case, with `\` and `/` both separating parts.
local uv = require("korvo.uv")
local M = {}

local function exists(path)
  return uv.fs_stat(path) ~= nil
end

local function join(dir, part)
  if dir:sub(-1) == "/" then return dir .. part end
  return dir .. "/" .. part
end

-- The entry of dir that matches part when ASCII case is ignored, the first
-- in byte order when several do.
local function entry_like(dir, part)
  if exists(join(dir, part)) then return part end
  local handle = uv.fs_scandir(dir)
  if not handle then return nil end
  local want, found = part:upper(), nil
  while true do
    local name = uv.fs_scandir_next(handle)
    if not name then break end
    if name:upper() == want and (found == nil or name < found) then found = name end
  end
  return found
end

-- The path of the file that name names when each part of it (split at
-- `/`) is looked up without regard to ASCII letter case; nil when none.
local function by_parts(name, cwd)
  local dir = name:sub(1, 1) == "/" and "/" or cwd
  for part in name:gmatch("[^/]+") do
    if part ~= "." then
      local found = part == ".." and ".." or entry_like(dir, part)
      if not found then return nil end
      dir = join(dir, found)
    end
  end
  return M.normal(dir)
end

-- The full path of an existing file that name stands for, seen from cwd;
-- nil when nothing on disk matches.
function M.resolve(name, cwd)
  if name == nil or name == "" then return nil end
  -- As given, a `\` kept: it may be the second byte of a character in
  -- code page 932 (表 is 95 5C), in a name that a tool printed.
  local given = name:sub(1, 1) == "/" and name or join(cwd, name)
  if exists(given) then return M.normal(given) end
  -- Part by part: first with only `/` separating parts, so that a `\` of
  -- a name in code page 932 stays in its part, then with both.
  local slashed = name:gsub("\\", "/")
  return (slashed ~= name and by_parts(name, cwd)) or by_parts(slashed, cwd)
end

-- A full path without "." and ".." parts or doubled separators.
function M.normal(path)
  local parts = {}
  for part in path:gmatch("[^/]+") do
    if part == ".." then
      parts[#parts] = nil
    elseif part ~= "." then
      parts[#parts + 1] = part
    end
  end
  return "/" .. table.concat(parts, "/")
end

-- Where a path really lies, for telling two names of one file apart.
function M.real(path)
  return uv.fs_realpath(path) or path
end

-- Whether the file at path, a link followed, is a regular file: the only
-- kind Neovim may read as a hit's file. Asked without opening it, so that
-- neither a FIFO (whose open waits for a writer, for good) nor a device
-- (/dev/zero never ends) is ever opened, and no open of a device acts.
-- Neovim reads the file by its path afterwards, its own way (encodings,
-- line ends, swap file, the person's autocommands); a FIFO put in its
-- place in between would still be opened, which only whoever may write
-- in the person's own directory of the hit could do.
function M.regular_file(path)
  local st = uv.fs_stat(path)
  return st ~= nil and st.type == "file"
end

return M
