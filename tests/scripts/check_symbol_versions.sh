#!/usr/bin/env bash
# The version nodes of the library's calls as programs meet them: a program
# linked against the library as the releases 0.1 exported it (every call
# under ORVAPI_0, Orvapi::encrypt_password_checked too) runs on this
# library; a program linked against this one records the call's node of
# release 0.2.0 (ORVAPI_0.2), runs on it, and the dynamic loader refuses
# the library of 0.1 for it, naming that node.
#   check_symbol_versions.sh <program linked against 0.1> <program linked now>
#       <this library> <the library as 0.1 exported it>
set -uo pipefail
before=$1
now=$2
library=$3
as_0_1=$4
checked='Orvapi::encrypt_password_checked(Orvapi_string const&, Orvapi_string&)'
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# The version node a program records for the checked call.
recorded() {
  nm -D -C --undefined-only "$1" | grep -F "$checked@" | sed -E 's/.*@//'
}
# A program run on the library of that file's folder.
run_on() {
  env LD_LIBRARY_PATH="$(dirname "$2")" "$1" 2>&1
}

[ "$(recorded "$before")" = ORVAPI_0 ] \
  || fail "the program linked against 0.1 records '$(recorded "$before")' for the call, not ORVAPI_0"
[ "$(recorded "$now")" = ORVAPI_0.2 ] \
  || fail "the program linked now records '$(recorded "$now")' for the call, not ORVAPI_0.2"
output=$(run_on "$before" "$library") || fail "the program linked against 0.1 does not run on this library: $output"
output=$(run_on "$now" "$library") || fail "the program linked now does not run on this library: $output"
if output=$(run_on "$now" "$as_0_1"); then
  fail "the program linked now ran on the library of 0.1: $output"
fi
[[ "$output" == *"version \`ORVAPI_0.2' not found"* ]] \
  || fail "the loader's refusal of the library of 0.1 does not name ORVAPI_0.2: $output"
exit $failed
