# Sourced by the link benchmarks: the marking pass they time, and how they
# check and sum up its runs. Needs $files (the number of open files).

# Writes into DIR the files on disk (2 x HITS / files lines each, a hit on
# every other line), the hits in the search form "NAME LINE: text" grouped
# by file as a search tool prints them, a search tool that ignores its
# arguments and prints them (KORVO names it), and run.scenario, which opens
# the files and types a word and a file pattern at the two prompts.
write_pass() {
  local dir=$1 hits=$2 f
  local lines_per_file=$((hits / files * 2))
  mkdir -p "$dir/src" "$dir/bin"
  awk -v dir="$dir" -v files="$files" -v lines="$lines_per_file" 'BEGIN {
    for (f = 0; f < files; f++) {
      name = sprintf("src/f%02d.c", f)
      for (l = 1; l <= lines; l++) {
        text = sprintf("    result = compute_value(index_%d, buffer, length); /* %d */", (l * 7) % 1000, l)
        print text > (dir "/" name)
        if (l % 2 == 1) printf "%s %d: %s\n", name, l, text > (dir "/hits.txt")
      }
      close(dir "/" name)
    }
  }'
  [[ $(wc -l < "$dir/hits.txt") -eq $hits ]] || die "wrote the wrong number of hits"
  printf '#!/bin/sh\nexec cat %s/hits.txt\n' "$dir" > "$dir/bin/benchhits"
  chmod +x "$dir/bin/benchhits"
  {
    echo "# $hits hits over $files open files, default options: marking on, no tag jump."
    echo "env PATH=$dir/bin:/usr/bin:/bin"
    echo "env TMP={tmp}"
    echo "env KORVO=benchhits"
    echo "cwd $dir"
    for ((f = 0; f < files; f++)); do printf 'open src/f%02d.c\n' "$f"; done
    echo "type result"
    echo 'type "src/*.c"'
  } > "$dir/run.scenario"
  cat -- "$dir"/src/*.c "$dir/hits.txt" > /dev/null  # warm the cache
}

# Checks one transcript of a pass of HITS hits; prints its number of
# requests. Korvo must have ended with 0 and every hit must be marked.
check_transcript() {
  local transcript=$1 hits=$2
  awk -v hits="$hits" -v files="$files" -v per_file="$((hits / files))" '
    /^== / { section = $2; next }
    section == "requests" && /^[0-9]+ requests$/ { requests = $1 }
    section == "editor" && /^slot / {
      if (!match($0, / marks=[^ ]*/)) next
      value = substr($0, RSTART + 7, RLENGTH - 7)
      n = value == "none" ? 0 : split(value, parts, ",")
      total += n
      if (n == per_file) full++
    }
    section == "exit" && /^exit / { status = $0 }
    END {
      if (status != "exit 0") { print "korvo ended with \"" status "\"" > "/dev/stderr"; exit 1 }
      if (total != hits || full != files) {
        printf "%d marks in the final state (%d of %d files with %d), expected %d\n",
               total, full, files, per_file, hits > "/dev/stderr"
        exit 1
      }
      print requests
    }' "$transcript"
}

# Median, min and max of the seconds on standard input, one a line.
summarise() {
  sort -g | awk '{ t[NR] = $1 } END {
    median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%.6f %.6f %.6f\n", median, t[1], t[NR]
  }'
}

elapsed_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'; }
