#!/usr/bin/env bash
# Fails unless scripts/test runs at most ORVAPI_BUILD_JOBS jobs at once in
# each of its steps, and one per processor when it is unset: each build and
# the tests are given that number, and so is the link-time optimisation of
# the distribution build (-flto=auto would run one link job per processor
# whatever the number: Ninja has no job server to hand it). scripts/test
# runs with stand-ins for cmake and ctest that write down their arguments,
# and for dpkg-query that finds every package installed: nothing is
# installed or built.
#   check_test_jobs.sh <clone>
set -uo pipefail
cd "${1:?pass the clone}"
stubs=$(mktemp -d /tmp/orvapi-test-jobs-XXXXXX)
trap 'rm -rf "$stubs"' EXIT
for program in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$program" "$stubs" >"$stubs/$program"
done
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$stubs/dpkg-query"
chmod +x "$stubs"/*
failed=0
processors=$(nproc)
[ "$processors" -le 1024 ] || processors=1024
for asked in 2 5 unset; do
  jobs=$asked setting=(ORVAPI_BUILD_JOBS="$asked")
  if [ "$asked" = unset ]; then jobs=$processors setting=(-u ORVAPI_BUILD_JOBS); fi
  rm -f "$stubs/calls"
  if ! output=$(env "${setting[@]}" PATH="$stubs:$PATH" ORVAPI_WITH_QT=0 ORVAPI_BUILD_DIR="$stubs/build" \
                  scripts/test 2>&1 </dev/null); then
    echo "ORVAPI_BUILD_JOBS $asked: scripts/test failed: $output"
    failed=1
    continue
  fi
  # The steps that run jobs, and what each is given.
  runs=$(grep -E '^(cmake --build|ctest) ' "$stubs/calls")
  lto=$(grep -oE -- '-flto(=[^ ]*)?' "$stubs/calls" | sort -u)
  if [ "$(grep -c . <<<"$runs")" != 4 ] || grep -vE -- "-j $jobs( |\$)" <<<"$runs"; then
    echo "ORVAPI_BUILD_JOBS $asked: builds and tests not given $jobs jobs each (above, or not all four run):"
    echo "$runs"
    failed=1
  fi
  if [ "$lto" != "-flto=$jobs" ] || ! grep -qE -- "-DCMAKE_SHARED_LINKER_FLAGS=.*-flto=$jobs( |\$)" "$stubs/calls"; then
    echo "ORVAPI_BUILD_JOBS $asked: the link-time optimisation is not given $jobs jobs:"
    grep -- -flto "$stubs/calls"
    failed=1
  fi
done
exit $failed
