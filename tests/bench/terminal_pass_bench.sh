#!/usr/bin/env bash
# The terminal view at scale: FILES files of HITS hits in all, a search
# run from the Enter at the files prompt to "Korvo ended: exit 0" with
# every mark counted on the status line, timed from outside through tmux;
# the view's peak resident memory (VmHWM) once Korvo has ended; and the
# same run with the scripted face (--script, which never draws), ROUNDS
# times each, interleaved. Goal: the view within 1.5 times the scripted
# run plus 2.5 s (the 30-tick pause after "Complete mark." and the
# drawing), and a peak under 64 MiB. It measures and says whether the goal
# holds; it fails nothing.
#
#   tests/bench/terminal_pass_bench.sh BUILD_BIN [FILES] [HITS] [ROUNDS]
#   tests/bench/terminal_pass_bench.sh build/bin 10 100000 3
set -euo pipefail

bin=$(cd "${1:?usage: terminal_pass_bench.sh BUILD_BIN [FILES] [HITS] [ROUNDS]}" && pwd)
files=${2:-10}
hits=${3:-100000}
rounds=${4:-3}
STANDIN=$bin/yumo-standin KORVO_BINARY=$bin/korvo SAMPLES=/nonexistent FAKES=/nonexistent
source "$(dirname "$0")/../terminal/lib.sh"
columns=200  # the status line's whole mark counts
patience=600

per_file=$((hits / files))
names=()
for f in $(seq "$files"); do
  name=$(printf 'part%02d.c' "$f")
  names+=("$name")
  awk -v n="$per_file" 'BEGIN { for (i = 1; i <= n; i++) printf "    total += hit_%d;\n", i }' > "$work/$name"
done

now() { date +%s.%N; }

view_round() {
  tm kill-server >/dev/null 2>&1 || true
  rm -f "$work/view.pid" "$work/stty.after"
  start_view -- "${names[@]}"
  keys F9
  wait_until "the option prompt" message_has "Korvo option string"
  answer ""
  wait_until "the search word prompt" message_has "Search Word? ->"
  answer total
  wait_until "the file prompt" message_has "Search Files? ->"
  type_text "part*.c"
  local started ended
  started=$(now)
  keys Enter
  wait_until "Korvo's end" message_has "Korvo ended: exit 0"
  ended=$(now)
  status_has "in all" || fail "no mark count on the status line"
  status_has ", $hits in all" || fail "not every hit was marked: $(status_line)"
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$(cat "$work/view.pid")/status")
  keys C-q
  view_exit_status > /dev/null
  echo "$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }') $peak"
}

printf 'env PATH=%s:/usr/bin:/bin\ncwd %s\n' "$bin" "$work" > "$work/pass.scenario"
echo "open ${names[0]} current" >> "$work/pass.scenario"
for name in "${names[@]:1}"; do echo "open $name" >> "$work/pass.scenario"; done
printf 'type total\ntype part*.c\n' >> "$work/pass.scenario"
scripted_round() {
  local started ended
  started=$(now)
  "$bin/yumo-standin" --script "$work/pass.scenario" --korvo "$bin/korvo" --count-requests \
    --output "$work/pass.transcript" > /dev/null
  ended=$(now)
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f\n", b - a }'
}

view_times=() scripted_times=() peaks=()
for round in $(seq "$rounds"); do
  read -r seconds peak < <(view_round)
  view_times+=("$seconds") peaks+=("$peak")
  scripted_times+=("$(scripted_round)")
  echo "round $round: view ${seconds} s (peak ${peak} KiB), scripted ${scripted_times[-1]} s"
done

stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "median %s, min %s", v[int((NR + 1) / 2)], v[1] }'; }
echo "view, Enter at the files prompt to \"Korvo ended\": $(stats "${view_times[@]}") s"
echo "scripted face, the whole run: $(stats "${scripted_times[@]}") s"
echo "view's peak resident memory: $(stats "${peaks[@]}") KiB"
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk -v v="$(median "${view_times[@]}")" -v s="$(median "${scripted_times[@]}")" -v p="$(median "${peaks[@]}")" 'BEGIN {
  limit = 1.5 * s + 2.5
  printf "goal: time <= 1.5 x %.2f + 2.5 = %.2f s: %s; peak < 65536 KiB: %s\n", s, limit,
    (v <= limit ? "met" : "NOT met"), (p < 65536 ? "met" : "NOT met")
}'
