# Sourced by scripts/fuzz, from the top folder of the clone. `fuzz_words
# WORD ...` reads the script's words, [seconds] [target ...], into
# `fuzz_seconds` (each target's time, decimal digits alone from 0 to
# 604800, a week; 0 for no limit; default 60) and the array `fuzz_targets`
# (default: every target, tests/fuzz/<target>_fuzz.cpp). A first word that
# names a target starts the targets, the seconds left at their default: no
# target's name is a number, so the word cannot mean seconds. Any other word
# ends the script with a line that names it and what is taken (exit status
# 2), before anything is installed or built.
max_fuzz_seconds=604800

fuzz_words () {
  local known=() file word
  for file in tests/fuzz/*_fuzz.cpp; do known+=("$(basename "$file" _fuzz.cpp)"); done
  fuzz_seconds=60
  fuzz_targets=()
  if [ $# -gt 0 ] && ! fuzz_target_known "$1" "${known[@]}"; then
    if ! fuzz_seconds_taken "$1"; then
      fuzz_refuse "the first word must be a number of seconds from 0 to $max_fuzz_seconds (0: no limit) or a" \
        "target (${known[*]}), not '$1'"
    fi
    fuzz_seconds=$1
    shift
  fi
  for word in "$@"; do
    fuzz_target_known "$word" "${known[@]}" \
      || fuzz_refuse "a target must be one of ${known[*]} (the seconds, when given, come first), not '$word'"
    fuzz_targets+=("$word")
  done
  if [ ${#fuzz_targets[@]} -eq 0 ]; then fuzz_targets=("${known[@]}"); fi
}

# Whether the first word is among the rest.
fuzz_target_known () {
  local word=$1 name
  shift
  for name in "$@"; do [ "$word" = "$name" ] && return 0; done
  return 1
}

# Whether the word is a number of seconds the script takes: decimal digits,
# no leading zero but in 0 itself, at most max_fuzz_seconds.
fuzz_seconds_taken () {
  case "$1" in
    0) return 0 ;;
    '' | *[!0-9]* | 0* | ???????*) return 1 ;;
  esac
  [ "$1" -le "$max_fuzz_seconds" ]
}

fuzz_refuse () {
  echo "scripts/$(basename "$0"): $*" >&2
  exit 2
}
