# Shared by the fake compilers of the scenarios (cl, qcl, tcc, bcc, lcc).
# Each names itself and its arguments on standard error, so that the
# transcript shows how the shell split the command, and then reports every
# line of the file it is given (its last argument) that holds "error" or
# "warning", in its own mode's shape, on standard output, followed by a
# summary line that names no place.
#
#   compile TOOL ERROR_FORMAT WARNING_FORMAT ARGUMENT...
#
# The formats are printf formats that take the file name, the line number
# and the line's text, in that order.
compile() {
  tool=$1 error_format=$2 warning_format=$3
  shift 3
  printf '%s:' "$tool" >&2
  for argument in "$@"; do printf ' [%s]' "$argument" >&2; done
  printf '\n' >&2
  if [ $# -eq 0 ]; then
    printf '%s: no file to compile\n' "$tool" >&2
    return 2
  fi
  eval "file=\${$#}"
  if [ ! -f "$file" ] || [ ! -r "$file" ]; then
    printf '%s: cannot read %s\n' "$tool" "$file" >&2
    return 2
  fi
  number=0 errors=0 warnings=0
  while IFS= read -r text || [ -n "$text" ]; do
    number=$((number + 1))
    case $text in
      *error*)
        printf "$error_format" "$file" "$number" "$text"
        errors=$((errors + 1)) ;;
      *warning*)
        printf "$warning_format" "$file" "$number" "$text"
        warnings=$((warnings + 1)) ;;
    esac
  done < "$file"
  printf '%d error(s), %d warning(s)\n' "$errors" "$warnings"
}
