#!/usr/bin/env bash
# Several editors, one TMP: RUNS runs of the real korvo, each against its
# own scripted stand-in, all started at once, ROUNDS times over. Run i
# searches its own word in its own file (src/f<i>.c, the word on line i),
# through slowgrep, so that the runs overlap. Every run must end in one of
# two ways: it marked exactly its own line and nothing else (status 0), or
# it was refused before it touched anything (status 18, "Result file in use
# by another run" naming the path as far as the message line holds it, no
# prompt answered, no command run).
# (Transcripts show the scenarios' directory, where the shared TMP lies, as
# {here}.)
# Nothing may be left in the shared TMP. Prints how many runs ended which way.
#
#   tests/scenario/concurrent_runs.sh BIN_DIR [RUNS] [ROUNDS]
set -euo pipefail
bin=$1
runs=${2:-8}
rounds=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/korvo-concurrent-XXXXXX")
trap 'rm -rf "$work"' EXIT
shared=$work/shared
mkdir "$shared"

for ((i = 1; i <= runs; i++)); do
  {
    echo "env PATH=$here/fake-tools:{bin}:/usr/bin:/bin"
    echo "env KORVO=slowgrep"
    echo "env TMP=$shared"
    echo "disk {tmp}/src/f$i.c"
    for ((line = 1; line < i; line++)); do echo "| nothing"; done
    echo "| word$i"
    echo "buffer C:\\WORK\\NOTES$i.TXT current"
    echo "| notes"
    echo "type word$i"
    echo "type src/f$i.c"
  } > "$work/run$i.scenario"
done

completed=0 refused=0 wrong=0
for ((round = 1; round <= rounds; round++)); do
  pids=()
  for ((i = 1; i <= runs; i++)); do
    "$bin/yumo-standin" --script "$work/run$i.scenario" --korvo "$bin/korvo" --output "$work/run$i.transcript" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done

  for ((i = 1; i <= runs; i++)); do
    t=$work/run$i.transcript
    own_marks=$(grep -c "^slot .* \"SRC/F$i.C\" .* marks=$i\$" "$t" || true)
    all_marks=$(grep '^slot ' "$t" | grep -vc 'marks=none$' || true)
    if grep -qx 'exit 0' "$t" && [[ $own_marks = 1 && $all_marks = 1 ]] && grep -q '"Complete mark."' "$t"; then
      completed=$((completed + 1))
    elif grep -qx 'exit 18' "$t" &&
      grep -q 'kind 0: "Result file in use by another run \[{here}/shared/' "$t" &&
      grep -q 'left unused: 2 prompt answer(s)' "$t" && ! grep -q 'fakegrep' "$t"; then
      refused=$((refused + 1))
    else
      wrong=$((wrong + 1))
      echo "round $round, run $i went wrong:" >&2
      cat "$t" >&2
    fi
  done
  if [[ -e $shared/_KORVO_.TMP ]]; then
    echo "round $round left $shared/_KORVO_.TMP behind" >&2
    wrong=$((wrong + 1))
  fi
done

total=$((runs * rounds))
echo "$total runs: $completed marked their own hit, $refused refused while another run held the result file, $wrong wrong"
[[ $wrong = 0 ]]
