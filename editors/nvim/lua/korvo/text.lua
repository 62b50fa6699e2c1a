-- Texts on the link. Korvo's own fixed texts are code page 932; names,
-- lines and typed text travel as the editor's bytes (UTF-8 in Neovim), and a
-- text cut to fit a window is cut at a character boundary.
local M = {}

-- The first n bytes of s, shortened so that no UTF-8 character is split.
function M.cut(s, n)
  if #s <= n then return s end
  local cut = n
  while cut > 0 and s:byte(cut + 1) and s:byte(cut + 1) >= 0x80 and s:byte(cut + 1) < 0xC0 do
    cut = cut - 1
  end
  return s:sub(1, cut)
end

local function is_ascii(s)
  return not s:find("[\128-\255]")
end

-- A text of Korvo's as Neovim shows it: converted from code page 932 when
-- it is not plain ASCII or already UTF-8.
function M.shown(s)
  if is_ascii(s) or M.valid_utf8(s) then return s end
  local u = vim.fn.iconv(s, "cp932", "utf-8")
  if u == "" then return s end
  return u
end

function M.valid_utf8(s)
  local i, n = 1, #s
  while i <= n do
    local c = s:byte(i)
    local len = c < 0x80 and 1 or (c >= 0xC2 and c < 0xE0) and 2 or (c >= 0xE0 and c < 0xF0) and 3
      or (c >= 0xF0 and c < 0xF5) and 4 or nil
    if not len or i + len - 1 > n then return false end
    for j = i + 1, i + len - 1 do
      local d = s:byte(j)
      if d < 0x80 or d >= 0xC0 then return false end
    end
    i = i + len
  end
  return true
end

-- The English meaning of each fixed Japanese text (korvo(1) MESSAGES).
M.meanings = {
  { "検索文字列を取得できませんでした", "the search string could not be obtained" },
  { "YMSVC_SGetS()不正戻り値", "invalid return value from the string input" },
  { "YMSVC_FOpen()不正戻り値", "invalid return value from the file open, or invalid file name" },
  { "YMSVC_Yumo()不正戻り値", "invalid return value from the key wait" },
  { "タグファイルがオープンできません", "the tag file cannot be opened" },
  { "これ以上のファイルオープンはできません", "no more files can be opened" },
  { "タグ中のファイル管理番号が見つかりません", "the management number of the file in the tag cannot be found" },
  { "マークできませんでした", "marking failed" },
  { "カレントファイルの管理番号が見つかりません", "the current file's management number cannot be found" },
  { "タグファイルの管理番号が見つかりません", "the tag file's management number cannot be found" },
  { "これ以上タグ情報はありません", "there is no more tag information" },
  { "これ以前にはタグ情報はありません", "there is no tag information before this" },
}

-- A shown text with the English meaning of its fixed Japanese part.
function M.with_meaning(u)
  for _, row in ipairs(M.meanings) do
    if u:find(row[1], 1, true) then return u .. " (" .. row[2] .. ")" end
  end
  return u
end

return M
