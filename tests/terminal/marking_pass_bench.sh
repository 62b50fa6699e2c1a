#!/usr/bin/env bash
# Times a marking pass in the terminal view: a file of HITS lines, each a
# hit, searched by Korvo run from the view in a tmux terminal, from the
# Enter at the file prompt to "Korvo ended"; then the same run with the
# scripted face, which never pauses or draws, for the cost of Korvo and the
# link alone. It measures, it passes or fails nothing. Each progress line
# pauses one tick (55 ms, 55 s for 1,000 hits); the view holds 2 ms of it
# only when it draws a frame.
#
#   tests/terminal/marking_pass_bench.sh BUILD_BIN [HITS]
#
# BUILD_BIN: the directory with yumo-standin, korvo and izgrep.
set -euo pipefail

bin=${1:?usage: marking_pass_bench.sh BUILD_BIN [HITS]}
hits=${2:-1000}
STANDIN=$bin/yumo-standin KORVO_BINARY=$bin/korvo SAMPLES=/nonexistent FAKES=/nonexistent
source "$(dirname "$0")/lib.sh"

for i in $(seq "$hits"); do echo "    total += hit_$i;"; done > "$work/many.c"
start_view -- many.c
keys F9
wait_until "the option prompt" message_has "Korvo option string"
answer ""
wait_until "the search word prompt" message_has "Search Word? ->"
answer "total"
wait_until "the file prompt" message_has "Search Files? ->"
started=$(date +%s.%N)
answer many.c
patience=600 wait_until "Korvo's end" message_has "Korvo ended: exit 0"
ended=$(date +%s.%N)
status_has "marks $hits in file, $hits in all" || fail "not every hit was marked"
ticks=$(getconf CLK_TCK)
read -r -a fields < "/proc/$(cat "$work/view.pid")/stat"
awk -v hits="$hits" -v a="$started" -v b="$ended" -v cpu=$(( (fields[13] + fields[14]) * 1000 / ticks )) \
  'BEGIN { printf "terminal view: %d hits marked in %.2f s (the view process: %d ms of processor time)\n", hits, b - a, cpu }'
keys C-q
view_exit_status > /dev/null

printf 'env PATH=%s:/usr/bin:/bin\ncwd %s\nopen many.c current\ntype total\ntype many.c\n' "$bin" "$work" > "$work/pass.scenario"
started=$(date +%s.%N)
"$bin/yumo-standin" --script "$work/pass.scenario" --korvo "$bin/korvo" --output "$work/pass.transcript"
ended=$(date +%s.%N)
grep -q "marks=1-\|marks=1,2," "$work/pass.transcript" || fail "the scripted pass marked nothing"
awk -v a="$started" -v b="$ended" 'BEGIN { printf "scripted face: the same pass in %.2f s\n", b - a }'
