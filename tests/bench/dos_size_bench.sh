#!/bin/sh
# KORVO.COM's size and stack: the file's size and what its segment holds,
# and the stack high-water mark of the test build KORVOSTK.COM (the same
# program, whose stack the start-up fills with a pattern and which writes
# at exit how much of it was never touched). Goals: at most 16 KiB of file
# and 2 KiB of stack.
#
#   tests/bench/dos_size_bench.sh [BUILD_DIR] [SCENARIO...]
#
# KORVOSTK.COM always runs once with no editor (the usage path). When the
# tree has the DOS side of the test suite (tests/dos), each SCENARIO
# (default: the whole search with tag jump) also runs through the stand-in
# in DOSBox, from a build of its own (build-dos-stack, configured with
# KORVO_DOS_STACK_REPORT so that KORVO.COM reports its stack). JOBS sets
# that build's parallel jobs (default 4).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
[ $# -gt 0 ] && shift
com=$build/dos/KORVO.COM stack_com=$build/dos/KORVOSTK.COM elf=$build/dos/korvo_dos.elf
for file in "$com" "$stack_com" "$elf"; do
  [ -f "$file" ] || { echo "missing $file: build the default preset first" >&2; exit 2; }
done

bytes=$(wc -c < "$com")
echo "KORVO.COM: $bytes bytes ($(( (bytes + 1023) / 1024 )) KiB; goal <= 16384 bytes)"
size -A "$elf" | awk '$1 ~ /^\.(text|rodata|data|bss|stack)$/ { printf "  %-8s %6d bytes\n", $1, $2; total += $2 }
                       END { printf "  segment  %6d bytes of 65536 used before the environment copy\n", total + 256 }'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
worst=0
report() {  # report LABEL STACK_FILE
  line=$(tr -d '\r' < "$2" | tail -1)
  untouched=$(echo "$line" | awk '{ print $2 }') reserved=$(echo "$line" | awk '{ print $4 }')
  used=$((reserved - untouched))
  [ $used -gt $worst ] && worst=$used
  echo "  $1: $used bytes of stack used"
}

if ! command -v dosbox >/dev/null; then
  echo "dosbox is not installed: no stack figures"
  exit 0
fi
echo "stack high-water mark of KORVOSTK.COM in DOSBox:"
mkdir "$work/usage"
cp "$stack_com" "$work/usage/KORVOSTK.COM"
"$top/platform/dos/run-in-dosbox" "$work/usage" "KORVOSTK t" >/dev/null
report "no editor (usage, status 1)" "$work/usage/STACK.TXT"

# Whole runs: a build of its own (build-dos-stack, kept for the next time)
# in which KORVO.COM is the stack-reporting build, run behind the stand-in
# by the DOS side of the test suite (korvo-dos), when the tree has it.
if [ -f "$top/tests/dos/CMakeLists.txt" ]; then
  [ $# -gt 0 ] || set -- "$top/tests/scenario/cases/search_run_with_tag_jump.scenario"
  stack_build=$top/build-dos-stack
  echo "  (building korvo-dos with the stack-reporting KORVO.COM in $stack_build)"
  cmake -S "$top" -B "$stack_build" -DKORVO_DOS_STACK_REPORT=ON -DKORVO_BENCHMARKS=OFF >/dev/null
  cmake --build "$stack_build" -j "${JOBS:-4}" --target korvo-dos yumo-standin >/dev/null
  # The stand-in runs each scenario in a directory of its own under /tmp,
  # C: in the emulator; --keep-temp leaves it there to read STACK.TXT.
  for scenario in "$@"; do
    name=$(basename "$scenario" .scenario)
    ls -d /tmp/yumo-standin.* 2>/dev/null | sort > "$work/before" || true
    LC_ALL=C.UTF-8 "$stack_build/bin/yumo-standin" --script "$scenario" --korvo "$stack_build/bin/korvo-dos" \
      --output "$work/$name.transcript" --keep-temp >/dev/null 2>&1 || true
    ls -d /tmp/yumo-standin.* 2>/dev/null | sort > "$work/after" || true
    # Other runs may make directories there meanwhile: ours is the new one
    # holding a stack report, and only that one is removed.
    run_dir=
    for candidate in $(comm -13 "$work/before" "$work/after"); do
      [ -f "$candidate/STACK.TXT" ] && run_dir=$candidate
    done
    if [ -n "$run_dir" ]; then
      report "$name" "$run_dir/STACK.TXT"
      rm -rf "$run_dir"
    else
      echo "  $name: no stack report (the run did not end through the program's exit)"
    fi
  done
else
  echo "  (no DOS side of the test suite in this tree: scenario runs left out)"
fi
echo "deepest: $worst bytes (goal <= 2048)"
