#!/usr/bin/env bash
# Fails unless every build script refuses a number of compile jobs that is
# none (ORVAPI_BUILD_JOBS), naming it, before it installs or builds
# anything; scripts/demo refuses a port that is none the same way.
#   check_build_jobs.sh <clone>
set -uo pipefail
cd "${1:?pass the clone}"
failed=0
expect_refusal () {
  local what=$1 told=$2; shift 2
  local output status
  output=$(env "$@" 2>&1 < /dev/null)
  status=$?
  if [ "$status" != 2 ] || [[ "$output" != *"$told"* ]]; then
    echo "$what: exit status $status and output: $output"
    failed=1
  fi
}
for script in test demo fuzz; do
  for jobs in 2x abc -1 0; do
    expect_refusal "ORVAPI_BUILD_JOBS=$jobs scripts/$script" \
      "scripts/$script: ORVAPI_BUILD_JOBS must be a number of jobs from 1 up, not '$jobs'" \
      ORVAPI_BUILD_JOBS="$jobs" "scripts/$script"
  done
done
for port in 5m -1 65536; do
  expect_refusal "ORVAPI_DEMO_LOCAL_PORT=$port scripts/demo" \
    "scripts/demo: ORVAPI_DEMO_LOCAL_PORT must be a port from 0 to 65535 (0: the first free one), not '$port'" \
    ORVAPI_DEMO_LOCAL_PORT="$port" scripts/demo
done
exit $failed
