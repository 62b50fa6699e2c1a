#!/bin/sh
# Times izgrep against grep -F -n on a generated tree of about 100 MB of
# source-like text, warm cache, output to a file (a tool may stop early when
# it sees its output go to /dev/null). Prints the best of several runs per
# case; it measures, it passes or fails nothing.
#
#   tests/bench/izgrep_tree_bench.sh [IZGREP] [MEGABYTES] [RUNS]
#
# Build izgrep with -DCMAKE_BUILD_TYPE=Release for figures worth quoting.
set -eu

izgrep=${1:-build/bin/izgrep}
megabytes=${2:-100}
runs=${3:-5}
[ -x "$izgrep" ] || { echo "no izgrep at $izgrep" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/izgrep-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree

# 40 directories of files of about 50 KB; one line in 4000 holds the rare
# word, every line holds "result".
awk -v dir="$tree" -v total=$((megabytes * 1024 * 1024)) 'BEGIN {
  srand(1); written = 0; file = 0
  while (written < total) {
    sub_dir = sprintf("%s/d%02d", dir, file % 40)
    if (file < 40) system("mkdir -p " sub_dir)
    path = sprintf("%s/f%05d.c", sub_dir, file++)
    for (size = 0; size < 50000;) {
      line = sprintf("    result = compute_value(index_%d, buffer, length); /* %d */", int(rand() * 1000), line_no++)
      if (line_no % 4000 == 0) line = line " MarkResults"
      if (line_no % 3 == 0) line = line "\r"
      print line > path
      size += length(line) + 1
    }
    close(path)
    written += size
  }
}'
size=$(du -sm "$tree" | cut -f1)
files=$(find "$tree" -type f | wc -l)
echo "tree: $files files, $size MB; best of $runs runs, seconds"

best_time() {
  best=
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s.%N)
    "$@" > "$work/out" 2>/dev/null || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
    i=$((i + 1))
  done
  printf '%8.3f  %7d lines  %s\n' "$best" "$(wc -l < "$work/out")" "$*" | sed "s|$work/||g; s|$izgrep |izgrep |"
}

cat -- $(find "$tree" -type f) > /dev/null  # warm the cache
for word in MarkResults result; do
  best_time "$izgrep" -r "$word" "$tree"
  best_time "$izgrep" "$word" "$tree"  # the tree named at Korvo's files prompt
  best_time grep -F -n -r "$word" "$tree"
  best_time "$izgrep" -r -i "$word" "$tree"
  best_time grep -F -n -r -i "$word" "$tree"
done
best_time "$izgrep" MarkResults "$tree/d*/f*.c"

# The same text as one file, read block by block.
find "$tree" -type f | sort | xargs cat > "$work/one.c"
best_time "$izgrep" MarkResults "$work/one.c"
best_time grep -F -n MarkResults "$work/one.c"
best_time "$izgrep" -i MarkResults "$work/one.c"
best_time grep -F -n -i MarkResults "$work/one.c"
