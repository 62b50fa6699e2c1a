-- :checkhealth korvo: the programs a run starts and their versions, the
-- transport a run will use and why, and whether the result file's
-- directory is safe. Works with Neovim 0.7's health module and with the
-- vim.health functions of later versions.
local M = {}

local function reporter()
  local h = vim.health or require("health")
  return {
    start = h.start or h.report_start,
    ok = h.ok or h.report_ok,
    info = h.info or h.report_info,
    warn = h.warn or h.report_warn,
    error = h.error or h.report_error,
  }
end

-- The first line a program prints for --version, or nil and why not.
local function version(path)
  local out = vim.fn.system({ path, "--version" })
  if vim.v.shell_error ~= 0 then return nil, "exit " .. vim.v.shell_error end
  return (out:match("[^\n]+") or "")
end

-- The search command as korvo(1) takes it: $KORVO, else izgrep beside korvo
-- or on $PATH (a run puts korvo's folder at the end of $PATH).
local function check_search_tool(r, korvo)
  local korvo_env = vim.env.KORVO
  if korvo_env and korvo_env ~= "" then
    r.info("$KORVO is set: search mode runs \"" .. korvo_env .. "\" instead of izgrep")
    return
  end
  local izgrep = vim.fn.exepath("izgrep")
  if izgrep == "" and korvo then
    local beside = vim.fn.fnamemodify(korvo, ":h") .. "/izgrep"
    if vim.fn.executable(beside) == 1 then izgrep = beside end
  end
  if izgrep == "" then
    r.error("izgrep not found on $PATH nor beside korvo", { "Install it with korvo (the same build puts both in PREFIX/bin)",
      "or set $KORVO to another search command" })
    return
  end
  local v, why = version(izgrep)
  if v then r.ok("izgrep: " .. izgrep .. " (" .. v .. ")") else r.warn("izgrep: " .. izgrep .. " does not run: " .. why) end
end

local function check_transport(r)
  local run = require("korvo.run")
  local link = require("korvo.transport.socket").new()
  if not link then
    r.error("no socket pair could be made for the link")
    return
  end
  local transport, why = run.transport(require("korvo.config").get("transport"), link)
  link:close()
  local runtime = jit and jit.version or _VERSION
  if transport == "shared" then
    r.ok("transport: the shared region, over " .. runtime .. " (" .. why .. ")")
  else
    r.info("transport: the socket (" .. why .. "); Neovim runs " .. runtime)
  end
end

-- Where the result file goes and whether that place is safe: a folder
-- others may write to without the sticky bit lets them replace the file.
local function check_tmp(r)
  local dir = vim.env.TMP
  local shown = dir and ("$TMP (" .. dir .. ")") or "the current directory ($TMP is not set)"
  dir = dir or vim.fn.getcwd()
  local st = require("korvo.uv").fs_stat(dir)
  if not st or st.type ~= "directory" then
    r.error("the result file's directory, " .. shown .. ", is not a directory", { "Set $TMP to a directory you own" })
    return
  end
  local mode = st.mode % 4096
  local others_write = math.floor(mode / 2) % 2 == 1
  local sticky = math.floor(mode / 512) % 2 == 1
  local place = require("korvo.run").result_path(vim.fn.environ(), vim.fn.getcwd())
  if others_write and not sticky then
    r.warn("the result file's directory, " .. shown .. ", may be written by others and has no sticky bit",
      { "Set $TMP to a directory only you may write to" })
  elseif place:find("/korvo%-%d+/_KORVO_%.TMP$") then
    r.ok("the result file goes to " .. place .. ": " .. shown
      .. " is shared, so korvo keeps it in a folder of this user's own there")
  else
    r.ok("the result file goes to " .. shown)
  end
end

function M.check()
  local r = reporter()
  r.start("korvo")
  local korvo, how = require("korvo.program").find()
  if korvo then
    local v, why = version(korvo)
    if v then
      r.ok("korvo: " .. korvo .. " (" .. v .. "), found " .. how)
    else
      r.error("korvo: " .. korvo .. " does not run: " .. why, { "Set g:korvo_program to a korvo that runs" })
    end
  else
    r.error(how, { "Set g:korvo_program to the path of korvo, or put its folder on $PATH" })
  end
  check_search_tool(r, korvo)
  check_transport(r)
  check_tmp(r)
end

return M
