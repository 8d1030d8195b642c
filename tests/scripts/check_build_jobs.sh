#!/usr/bin/env bash
# Fails unless every build script refuses a setting it cannot take, naming
# it, before it installs or builds anything: a number of compile jobs that
# is none or past the bound (ORVAPI_BUILD_JOBS), a yes-or-no setting that is
# neither (ORVAPI_WITH_QT, ORVAPI_FUZZ_FAST); scripts/demo refuses a port
# that is none the same way, and scripts/fuzz a word that is neither its
# seconds nor a target. The yes-or-no reader takes the usual spellings in
# any letter case; the fuzz script's reader takes its words as its usage
# says.
#   check_build_jobs.sh <clone>
set -uo pipefail
cd "${1:?pass the clone}"
failed=0
# The programs that install or build, as the scripts find them on PATH:
# each one that a refused run starts leaves its name in the marks.
stubs=$(mktemp -d /tmp/orvapi-build-scripts-XXXXXX)
trap 'rm -rf "$stubs"' EXIT
for program in apt-get sudo dpkg-query cmake ninja clang clang++; do
  printf '#!/bin/sh\necho %s >>"%s/marks"\nexit 1\n' "$program" "$stubs" >"$stubs/$program"
  chmod +x "$stubs/$program"
done
expect_refusal () {
  local what=$1 told=$2; shift 2
  local output status
  rm -f "$stubs/marks"
  output=$(env PATH="$stubs:$PATH" "$@" 2>&1 < /dev/null)
  status=$?
  if [ "$status" != 2 ] || [[ "$output" != *"$told"* ]]; then
    echo "$what: exit status $status and output: $output"
    failed=1
  fi
  if [ -e "$stubs/marks" ]; then
    echo "$what: started $(sort -u "$stubs/marks" | xargs) before the refusal"
    failed=1
  fi
}
for script in test demo fuzz; do
  for jobs in 2x abc -1 0 08 1025 99999999999999999999; do
    expect_refusal "ORVAPI_BUILD_JOBS=$jobs scripts/$script" \
      "scripts/$script: ORVAPI_BUILD_JOBS must be a number of jobs from 1 to 1024, not '$jobs'" \
      ORVAPI_BUILD_JOBS="$jobs" "scripts/$script"
  done
done
for port in 5m -1 65536; do
  expect_refusal "ORVAPI_DEMO_LOCAL_PORT=$port scripts/demo" \
    "scripts/demo: ORVAPI_DEMO_LOCAL_PORT must be a port from 0 to 65535 (0: the first free one), not '$port'" \
    ORVAPI_DEMO_LOCAL_PORT="$port" scripts/demo
done
for setting in "test ORVAPI_WITH_QT" "setup ORVAPI_WITH_QT" "fuzz ORVAPI_FUZZ_FAST"; do
  read -r script variable <<< "$setting"
  for value in maybe 2 yess " yes" "on "; do
    expect_refusal "$variable='$value' scripts/$script" \
      "scripts/$script: $variable must be 1, yes, true or on, or 0, no, false or off (any letter case), not '$value'" \
      "$variable=$value" "scripts/$script"
  done
done
targets="chunk_file dispatcher_stream event_message model_file"
for word in 5m abc -5 1.5 08 604801 99999999999999999999 "" " 5" event_mesage; do
  expect_refusal "scripts/fuzz '$word'" \
    "scripts/fuzz: the first word must be a number of seconds from 0 to 604800 (0: no limit) or a target ($targets), not '$word'" \
    scripts/fuzz "$word" chunk_file
done
for words in "5 event_mesage" "event_message 30" "0 chunk_file 5m"; do
  read -r -a split <<< "$words"
  expect_refusal "scripts/fuzz $words: a target" \
    "scripts/fuzz: a target must be one of $targets (the seconds, when given, come first), not '${split[-1]}'" \
    scripts/fuzz "${split[@]}"
done

# The words the fuzz script takes: seconds, then targets.
source scripts/fuzz_words.sh
for case in ":60 $targets" "0:0 $targets" "604800:604800 $targets" "30 chunk_file model_file:30 chunk_file model_file" \
            "event_message:60 event_message" "event_message chunk_file:60 event_message chunk_file"; do
  words=${case%%:*} expected=${case#*:}
  read -r -a split <<< "$words"
  read=$(fuzz_words "${split[@]}"; echo "$fuzz_seconds ${fuzz_targets[*]}")
  if [ "$read" != "$expected" ]; then
    echo "scripts/fuzz $words read as '$read', not '$expected'"
    failed=1
  fi
done

# The spellings the reader takes, and the default for unset and empty.
source scripts/yes_no_setting.sh
for case in 1:1 yes:1 YES:1 True:1 on:1 On:1 0:0 no:0 No:0 FALSE:0 off:0 OFF:0 :D; do
  value=${case%:*} expected=${case#*:}
  [ "$expected" = D ] && expected=default
  read=$(ORVAPI_TEST_SETTING=$value; yes_no_setting ORVAPI_TEST_SETTING default; echo "$ORVAPI_TEST_SETTING")
  if [ "$read" != "$expected" ]; then
    echo "ORVAPI_TEST_SETTING='$value' read as '$read', not '$expected'"
    failed=1
  fi
done
read=$(unset ORVAPI_TEST_SETTING; yes_no_setting ORVAPI_TEST_SETTING default; echo "$ORVAPI_TEST_SETTING")
[ "$read" = default ] || { echo "ORVAPI_TEST_SETTING unset read as '$read'"; failed=1; }
exit $failed
