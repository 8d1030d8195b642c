# Sourced by the build scripts. `yes_no_setting NAME DEFAULT` sets the
# environment variable NAME to 1 or 0: 1, yes, true or on mean 1 and 0, no,
# false or off mean 0, in any letter case; unset or empty, DEFAULT. Any
# other value ends the script with a line that names the variable and the
# value (exit status 2), before anything is installed or built.
yes_no_setting () {
  local name=$1 value=${!1:-}
  case "${value,,}" in
    '') printf -v "$name" '%s' "$2" ;;
    1 | yes | true | on) printf -v "$name" 1 ;;
    0 | no | false | off) printf -v "$name" 0 ;;
    *)
      echo "scripts/$(basename "$0"): $name must be 1, yes, true or on, or 0, no, false or off (any letter case), not '$value'" >&2
      exit 2 ;;
  esac
}
