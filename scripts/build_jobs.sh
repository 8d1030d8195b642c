# Sourced by scripts/test, scripts/demo and scripts/fuzz: sets `jobs`, the
# number of compile jobs (and of tests at once), from ORVAPI_BUILD_JOBS
# (default: one per processor). A value that is no number from 1 up ends
# the script with a line that names it, before anything is built.
jobs=${ORVAPI_BUILD_JOBS:-$(nproc)}
case "$jobs" in
  '' | *[!0-9]* | 0*)
    echo "scripts/$(basename "$0"): ORVAPI_BUILD_JOBS must be a number of jobs from 1 up, not '$jobs'" >&2
    exit 2 ;;
esac
