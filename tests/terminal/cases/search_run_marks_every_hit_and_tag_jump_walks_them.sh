#!/usr/bin/env bash
# Korvo run with "t" over the sample tree: a word and a file pattern typed
# at its prompts, every hit marked in its own file, and tag-jump mode walked
# with ^N, ^B and ESC, the cursor landing on each hit in turn.
source "$(dirname "$0")/../lib.sh"

use_samples
word=stack_push
start_view -- main.c stack.c report.c

run_with t "$word" "*.c"

# The hits, in the order the tool reports them: files as the shell expands
# *.c, lines in order within each.
hits=()
for file in $(cd "$work" && ls -- *.c); do
  for line in $(lines_holding "$word" "$file"); do hits+=("$file:$line"); done
done
[ ${#hits[@]} -ge 3 ] || fail "the sample tree should hold hits in several files: ${hits[*]}"

# Tag-jump mode starts on the first hit without a key; each ^N goes on.
for i in "${!hits[@]}"; do
  file=${hits[$i]%%:*}
  line=${hits[$i]##*:}
  [ "$i" -gt 0 ] && keys C-n
  wait_until "hit $((i + 1)) ($file line $line) in tag-jump mode" at "$file" "$line"
  wait_until "the banner" message_has "Korvo Tagjump - ^N:Next / ^B:Back / ESC:End"
  wait_until "the marks of $file" marks_are "$(lines_holding "$word" "$file")"
done

# Past the last hit: the notice, and the cursor stays on the last one.
keys C-n
wait_until "the end-of-list notice" message_has "これ以上タグ情報はありません"
last=${hits[-1]}
at "${last%%:*}" "${last##*:}" || fail "the cursor left the last hit"

# ^B goes back one hit.
keys C-b
before=${hits[-2]}
wait_until "the hit before the last" at "${before%%:*}" "${before##*:}"

# ESC ends the mode where it stands, and Korvo ends with status 0.
keys Escape
wait_until "Korvo's end" message_has "Korvo ended: exit 0"
at "${before%%:*}" "${before##*:}" || fail "ESC moved the cursor"

# Afterwards every file shows its marks; F6 goes through the four open
# files (the result file among them, as Korvo leaves it) slot by slot.
seen=""
for step in 1 2 3 4; do
  slot=$(status_line | sed -E 's/^ ([0-9A-W]):.*/\1/')
  keys F6
  next=$((slot % 4 + 1))
  wait_until "slot $next after F6" status_has " $next:"
  name=$(status_line | sed -E 's/^ [0-9A-W]:([^ ]+) .*/\1/')
  seen+=" ${name##*/}"
  case "$name" in
    *.c) wait_until "the marks of $name" marks_are "$(lines_holding "$word" "$name")" ;;
    *) marks_are "" || fail "the result file $name has marks" ;;
  esac
done
for name in main.c stack.c report.c _KORVO_.TMP; do
  [[ " $seen " == *" $name "* ]] || fail "F6 never showed $name (saw:$seen)"
done
