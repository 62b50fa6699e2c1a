-- The comparison's named rules, each shown reading away the difference it
-- names and no other.
local kit = require("korvo_test.kit")
local compare = require("korvo_test.compare")
local check = kit.check
local M = {}

local function transcript(requests, rest)
  return "== requests\n" .. table.concat(requests, "\n") .. "\n== editor\n" .. (rest or "open files: 1") .. "\n== exit\nexit 0\n"
end

local finfo = function(n, dx, name)
  return string.format('#%d YMSVC_FInfo DL=\'Z\' DH=\'I\' => CL=0 CH=0 DX=%d ES:BX=2000:0000 "%s"', n, dx, name)
end

-- Pairs of transcripts, and whether the hosts agree on them.
local pairs_of_transcripts = {
  { what = "notes differ", agree = true,
    standin = transcript({ '#1 YMSVC_Macro ES:DX="$M04F" => done ; closed slot 1' }),
    nvim = transcript({ '#1 YMSVC_Macro ES:DX="$M04F" => done ; closed' }) },
  { what = "a memory file without lines", agree = true,
    standin = transcript({}, 'slot 0 \'1\' "X.C" lines=1 cursor=1 marks=none'),
    nvim = transcript({}, 'slot 0 \'1\' "X.C" lines=0 cursor=1 marks=none') },
  { what = "a request no rule explains", agree = false,
    standin = transcript({ finfo(1, 1, "A.C") }), nvim = transcript({ finfo(1, 1, "B.C") }) },
  { what = "past the stand-in's 32 open files", agree = true,
    standin = transcript({ finfo(1, 32, "A.C"), finfo(2, 33, "B.C"), "#3 YMSVC_Msg CX=0 ES:DX=\"x\" => done" }, "open files: 33"),
    nvim = transcript({ finfo(1, 32, "A.C"), finfo(2, 32, "B.C"), "#3 YMSVC_Mark DX=1 CX=1 => done" }, "open files: 32") },
  { what = "a difference before the 33rd open file", agree = false,
    standin = transcript({ finfo(1, 31, "A.C"), finfo(2, 33, "B.C") }),
    nvim = transcript({ finfo(1, 32, "A.C"), finfo(2, 32, "B.C") }) },
  { what = "after a text beyond ASCII", agree = true,
    standin = transcript({ finfo(1, 1, "A.C"), '#2 YMSVC_GetLine CX=0 ES:DX=8000:0000/128 => "表"', finfo(3, 1, "A.C") }),
    nvim = transcript({ finfo(1, 1, "A.C"), '#2 YMSVC_GetLine CX=0 ES:DX=8000:0000/128 => "表"', "#3 YMSVC_Pause DX=1 => done" }) },
  { what = "a difference before the first text beyond ASCII", agree = false,
    standin = transcript({ finfo(1, 1, "A.C"), '#2 YMSVC_GetLine CX=0 ES:DX=8000:0000/128 => "表"' }),
    nvim = transcript({ finfo(1, 1, "B.C"), '#2 YMSVC_GetLine CX=0 ES:DX=8000:0000/128 => "表"' }) },
  { what = "a text beyond ASCII, and the same requests but another end", agree = false,
    standin = transcript({ '#1 YMSVC_GetLine CX=0 ES:DX=8000:0000/128 => "表"' }, "open files: 1"),
    nvim = transcript({ '#1 YMSVC_GetLine CX=0 ES:DX=8000:0000/128 => "表"' }, "open files: 2") },
  { what = "a message of Korvo's own beyond ASCII", agree = false,
    standin = transcript({ '#1 YMSVC_Msg CX=0 ES:DX="マークできませんでした" => done', finfo(2, 1, "A.C") }),
    nvim = transcript({ '#1 YMSVC_Msg CX=0 ES:DX="マークできませんでした" => done', finfo(2, 1, "B.C") }) },
}

-- Scenarios, and the scenario the stand-in plays for each.
local scenarios = {
  { what = "the current file comes first",
    given = "args t\nopen a.c\nbuffer b.c current\n| one\n|\n| two\ntype x\n",
    played = "args t\nbuffer b.c current\n| one\n|\n| two\nopen a.c\ntype x\n" },
  { what = "the last file is current when none is marked",
    given = "disk a.c\n| x\nopen a.c\nopen b.c cursor=2\n",
    played = "disk a.c\n| x\nopen b.c cursor=2 current\nopen a.c\n" },
  { what = "a current file that is first already", given = "open a.c current\nopen b.c\n", played = "open a.c current\nopen b.c\n" },
  { what = "a name that only holds the word current", given = "open current.c\nopen b.c\n# current\n",
    played = "open b.c current\nopen current.c\n# current\n" },
}

function M.main()
  for _, p in ipairs(pairs_of_transcripts) do
    local d = compare.differences(p.standin, p.nvim)
    check((d == nil) == p.agree, p.what .. ": " .. (d and ("differ:\n" .. d) or "agree"))
  end
  for _, sc in ipairs(scenarios) do
    local played = compare.played_by_standin(sc.given)
    check(played == sc.played, sc.what .. ": played\n" .. played)
  end
  kit.finish()
end

return M
