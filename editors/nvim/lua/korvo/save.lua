-- "$M06F", changed files saved before Korvo's commands read them: each
-- changed buffer written the way :write writes it in that buffer, so that
-- its BufWriteCmd (a remote or privileged file), BufWritePre/Post and
-- 'backupcopy' apply, and a buffer's flag is only ever cleared by its own
-- write. Whether to write at all is Neovim's 'autowrite' or
-- 'autowriteall', else the person's answer (g:korvo_save ahead of time).
local api = vim.api
local config = require("korvo.config")
local ui = require("korvo.ui")
local M = {}

-- The buffers whose edits a write would take to their file, as :wall sees
-- them: loaded, changed, named, and of a 'buftype' that writes ("" or
-- "acwrite"). A 'nofile' buffer lives in memory only and is never written.
function M.changed_buffers()
  local out = {}
  for _, buf in ipairs(api.nvim_list_bufs()) do
    if api.nvim_buf_is_loaded(buf) and vim.bo[buf].modified and api.nvim_buf_get_name(buf) ~= "" then
      local bt = vim.bo[buf].buftype
      if bt == "" or bt == "acwrite" then out[#out + 1] = buf end
    end
  end
  return out
end

local function buffers_have(n)
  return n == 1 and "1 buffer has" or n .. " buffers have"
end

-- The question: its text, its choices, and what each choice means.
M.question = "Korvo: %s unsaved changes. Before the run:"
M.choices = "&Write them\n&Search the files as on disk\n&Cancel the run"
local meaning = { "write", "disk", "cancel" }

-- What to do with n changed buffers: "write", "disk" or "cancel".
function M.decide(n)
  if vim.o.autowrite or vim.o.autowriteall then return "write" end
  local setting = config.get("save")
  if setting == "write" or setting == "disk" then return setting end
  if not ui.has_screen() then
    vim.notify(string.format("Korvo: %s unsaved changes and no screen to ask on: "
      .. "the files are searched as they are on disk (set g:korvo_save or 'autowrite' to write them)",
      buffers_have(n)), vim.log.levels.WARN)
    return "disk"
  end
  local text = string.format(M.question, buffers_have(n))
  return meaning[ui.choose(text, M.choices, 1)] or "cancel"
end

-- The reason of a failed write as :write gives it ("E212: Can't open file
-- for writing"), without the Lua call it came through.
local function first_line(s)
  local line = tostring(s):match("^[^\n]*")
  return line:match("E%d+: .*$") or (line:gsub("^Vim[^:]*:", ""))
end

-- Writes one buffer as :write does in it. Returns nil when its text went
-- where its write command puts it, else the reason it did not.
function M.write(buf)
  local ok, err = pcall(api.nvim_buf_call, buf, function() vim.cmd("silent write") end)
  if not ok then return first_line(err) end
  -- A BufWriteCmd that failed without an error leaves the flag set: its
  -- text did not arrive, and the buffer keeps its changes.
  if api.nvim_buf_is_valid(buf) and vim.bo[buf].modified then return "its write left it with unsaved changes" end
  return nil
end

-- "$M06F". Returns the note of what was done, and false when the person
-- cancelled the run at the question.
function M.before_run(run)
  local changed = M.changed_buffers()
  if #changed == 0 then return "nothing to save" end
  local what = run.save_choice or M.decide(#changed)
  run.save_choice = what
  if what == "cancel" then return "cancelled at the question", false end
  if what == "disk" then return "not saved: " .. #changed .. " changed, searched as on disk" end
  local failed = 0
  for _, buf in ipairs(changed) do
    local why = M.write(buf)
    if why then
      failed = failed + 1
      vim.notify("Korvo: " .. api.nvim_buf_get_name(buf) .. " was not saved: " .. why, vim.log.levels.ERROR)
    end
  end
  -- The end line says so too: the notices go by while the run goes on.
  run.not_saved = (run.not_saved or 0) + failed
  if failed > 0 then return "saved " .. (#changed - failed) .. ", not saved " .. failed end
  return "saved"
end

return M
